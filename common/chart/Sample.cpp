/*
 * Turns a raw read-out reply into the plain sample that the chart keeps, and derives the readable
 * values from the stored raw fields on demand.
 */
#include "chart/Sample.h"

#include "link/Protocol.h"
#include "tq58/SetupBlock.h"

namespace tq58 {

bool ChartSample::output() const {
  return (stateBits & StateOutput) != 0;
}

bool ChartSample::sensorError() const {
  return (stateBits & StateSensorError) != 0;
}

int ChartSample::window() const {
  return WindowOf(stateBits);
}

double ChartSample::dacVolts() const {
  return static_cast<double>(dac) * 10.0 / 1023.0;
}

ChartSample SampleOf(Millis t, const std::uint8_t* reply) {
  const ReadOutReply r = DecodeReadOutReply(reply);
  ChartSample s;
  s.t = t;
  s.adc = r.ADC;
  s.adcRefStart = r.ADC_RefStart;
  s.dac = r.DAC;
  s.stateBits = r.StateBits;
  // The bands come from the reply's first SetupBlockSize bytes, so reply must hold at least that
  // many.
  s.bands =
      BandsOf(std::span<const std::uint8_t, SetupBlockSize>(reply, SetupBlockSize), r.ADC_RefStart);
  return s;
}

}  // namespace tq58
