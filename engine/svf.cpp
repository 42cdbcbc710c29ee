// Coefficients of the layer filter from the prewarped cutoff g and the resonance.
#include "engine/svf.h"

#include <algorithm>

namespace velkor {

SvfCoefficients svfCoefficients(double g, double res, int32_t mode) {
  SvfCoefficients c;
  // 2 − 2·res·(1 − 0.5·0.04) = 2 − 1.96·res, so full resonance lands on the damping floor.
  const double k = std::max(kSvfMinDamping, 2.0 - 2.0 * res * (1.0 - 0.5 * kSvfMinDamping));
  const double a1 = 1.0 / (1.0 + g * (g + k));
  const double a2 = g * a1;
  const double a3 = g * a2;
  c.a1 = static_cast<q30>(a1 * kQ30One);
  c.a2 = static_cast<q30>(a2 * kQ30One);
  c.a3 = static_cast<q30>(a3 * kQ30One);
  c.k = static_cast<q28>(k * kQ28One);
  c.mode = mode;
  return c;
}

SvfCoefficients svfCoefficientsForType(double g, double res, int32_t filterType) {
  static constexpr int32_t kModeOfType[6] = {kFilterLowPass, kFilterLowPass, kFilterLowPass,
                                             kFilterBandPass, kFilterHighPass, kFilterNotch};
  const int32_t type = std::clamp(filterType, 0, 5);
  SvfCoefficients c = svfCoefficients(g, res, kModeOfType[type]);
  c.enabled = type != kFilterTypeOff;
  c.twoStage = type == kFilterTypeLp24;
  return c;
}

}  // namespace velkor
