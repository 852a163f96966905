#pragma once
// The sender's sink in a database: connects when it is not connected, and connects again
// after a connection was lost.

#include <string>

#include "records/Database.h"
#include "records/Sender.h"

namespace tq58 {

class DatabaseSink final : public RecordSink {
 public:
  // database(): its connection, made and checked by the caller before the first record.
  explicit DatabaseSink(std::string address) : address_(std::move(address)) {}
  RecordsDatabase& database() { return database_; }

  Sent Send(const DeviceRecord& record, std::string& error) override {
    if (!database_.connected() && !database_.Connect(address_, error)) return Sent::Unreachable;
    switch (database_.Insert(record, error)) {
      case RecordsDatabase::Sent::Stored:
        return Sent::Stored;
      case RecordsDatabase::Sent::Refused:
        return Sent::Refused;
      case RecordsDatabase::Sent::Unreachable:
        break;
    }
    database_.Close();
    return Sent::Unreachable;
  }

 private:
  const std::string address_;
  RecordsDatabase database_;
};

}  // namespace tq58
