// The named row constants must always point at the rows their keys name in the table.
#include "params/param_rows.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "params/param_registry.h"

namespace velkor {
namespace {

// Pairs a row constant with the key it must name: a whole key, or a suffix that the test prefixes
// with a layer's "lN" or "lNs".
struct Named {
  int value;
  const char* key;
};

// Every row outside the layer and synth blocks, from vol at 0 to wid. The static_assert below ties
// this count to kLayerBlockBase + kFxParamCount, which is 36 + 22 = 58 in the registry test's
// layout.
constexpr Named kWholeRows[] = {
    {kRowVol, "vol"},           {kRowPoly, "poly"},         {kRowGlide, "glide"},
    {kRowBup, "bup"},           {kRowBdn, "bdn"},           {kRowVCurve, "vcurve"},
    {kRowDouble, "double"},     {kRowDrift, "drift"},       {kRowVecOn, "vecon"},
    {kRowVecX, "vecx"},         {kRowVecY, "vecy"},         {kRowVecLr, "veclr"},
    {kRowVecLd, "vecld"},       {kRowLfo1Shp, "lfo1shp"},   {kRowLfo1Rate, "lfo1rate"},
    {kRowLfo1Dly, "lfo1dly"},   {kRowLfo1Pit, "lfo1pit"},   {kRowLfo1Mw, "lfo1mw"},
    {kRowLfo1Flt, "lfo1flt"},   {kRowLfo1Amp, "lfo1amp"},   {kRowLfo2Shp, "lfo2shp"},
    {kRowLfo2Rate, "lfo2rate"}, {kRowLfo2Pan, "lfo2pan"},   {kRowLfo2Flt, "lfo2flt"},
    {kRowLfo2Amp, "lfo2amp"},   {kRowMwFlt, "mwflt"},       {kRowAtPit, "atpit"},
    {kRowAtFlt, "atflt"},       {kRowAtAmp, "atamp"},       {kRowArpOn, "arpon"},
    {kRowArpMode, "arpmode"},   {kRowArpRate, "arprate"},   {kRowArpOct, "arpoct"},
    {kRowArpGate, "arpgate"},   {kRowArpLatch, "arplatch"}, {kRowArpSwing, "arpswing"},
    {kRowFx1T, "fx1t"},         {kRowFx1A, "fx1a"},         {kRowFx1B, "fx1b"},
    {kRowFx1C, "fx1c"},         {kRowFx1M, "fx1m"},         {kRowFx2T, "fx2t"},
    {kRowFx2Tm, "fx2tm"},       {kRowFx2S, "fx2s"},         {kRowFx2Fb, "fx2fb"},
    {kRowFx2D, "fx2d"},         {kRowFx2M, "fx2m"},         {kRowRvT, "rvt"},
    {kRowRvS, "rvs"},           {kRowRvD, "rvd"},           {kRowRvP, "rvp"},
    {kRowRvM, "rvm"},           {kRowEqL, "eql"},           {kRowEqM, "eqm"},
    {kRowEqMf, "eqmf"},         {kRowEqH, "eqh"},           {kRowMax, "max"},
    {kRowWid, "wid"},
};

// Offsets within one layer block, 33 in all. layerRow adds them to that layer's block start, and
// the loop below checks the result for every layer.
constexpr Named kLayerOffsets[] = {
    {kLayerOn, "on"},     {kLayerKm, "km"},     {kLayerLev, "lev"},   {kLayerPan, "pan"},
    {kLayerXp, "xp"},     {kLayerFine, "fine"}, {kLayerTs, "ts"},     {kLayerKlo, "klo"},
    {kLayerKhi, "khi"},   {kLayerVlo, "vlo"},   {kLayerVhi, "vhi"},   {kLayerVs, "vs"},
    {kLayerSt, "st"},     {kLayerDly, "dly"},   {kLayerFt, "ft"},     {kLayerCut, "cut"},
    {kLayerRes, "res"},   {kLayerFenv, "fenv"}, {kLayerFkey, "fkey"}, {kLayerFvel, "fvel"},
    {kLayerAa, "aa"},     {kLayerAd, "ad"},     {kLayerAs, "as"},     {kLayerAr, "ar"},
    {kLayerFa, "fa"},     {kLayerFd, "fd"},     {kLayerFs, "fs"},     {kLayerFr, "fr"},
    {kLayerSrc, "src"},   {kLayerRoot, "root"}, {kLayerLoop, "loop"}, {kLayerLps, "lps"},
    {kLayerLpe, "lpe"},
};

// Offsets within one synth block, 42 in all. Suffixes shared with layer rows (ft, cut, fenv, aa,
// …) name different rows here because the key carries an extra 's'.
constexpr Named kSynthOffsets[] = {
    {kSynthType, "type"},   {kSynthO1w, "o1w"},     {kSynthO1pw, "o1pw"},   {kSynthO2w, "o2w"},
    {kSynthO2s, "o2s"},     {kSynthO2d, "o2d"},     {kSynthOmix, "omix"},   {kSynthSub, "sub"},
    {kSynthNoise, "noise"}, {kSynthWa, "wa"},       {kSynthWb, "wb"},       {kSynthMorph, "morph"},
    {kSynthMenv, "menv"},   {kSynthMlfo, "mlfo"},   {kSynthAlg, "alg"},     {kSynthR1, "r1"},
    {kSynthR2, "r2"},       {kSynthR3, "r3"},       {kSynthR4, "r4"},       {kSynthM2, "m2"},
    {kSynthM3, "m3"},       {kSynthM4, "m4"},       {kSynthFb, "fb"},       {kSynthFmvel, "fmvel"},
    {kSynthUni, "uni"},     {kSynthUdet, "udet"},   {kSynthUsp, "usp"},     {kSynthFt, "ft"},
    {kSynthCut, "cut"},     {kSynthRes, "res"},     {kSynthFenv, "fenv"},   {kSynthFkey, "fkey"},
    {kSynthFvel, "fvel"},   {kSynthDrv, "drv"},     {kSynthAa, "aa"},       {kSynthAd, "ad"},
    {kSynthAs, "as"},       {kSynthAr, "ar"},       {kSynthFa, "fa"},       {kSynthFd, "fd"},
    {kSynthFs, "fs"},       {kSynthFr, "fr"},
};

TEST(ParamRows, ConstantsMatchTheTableKeys) {
  const ParamRegistry& registry = ParamRegistry::instance();
  // These checks fail at compile time when a block size or the whole-row count changes without a
  // matching entry in these arrays, so no constant goes unchecked.
  static_assert(std::size(kWholeRows) == kLayerBlockBase + kFxParamCount);
  static_assert(std::size(kLayerOffsets) == kLayerBlockSize);
  static_assert(std::size(kSynthOffsets) == kSynthBlockSize);
  // Each whole-row constant must equal the index the registry finds for its key.
  for (const Named& c : kWholeRows) EXPECT_EQ(c.value, registry.indexOfKey(c.key)) << c.key;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // Layer 0 gets the prefix "l1" and layer 7 gets "l8", because the digit is '1' + layer.
    const std::string prefix = {'l', static_cast<char>('1' + layer)};
    for (const Named& c : kLayerOffsets) {
      const std::string key = prefix + c.key;
      EXPECT_EQ(layerRow(layer, c.value), registry.indexOfKey(key)) << key;
    }
    for (const Named& c : kSynthOffsets) {
      // Synth keys put 's' between the prefix and the suffix, so layer index 2's cut becomes
      // "l3scut".
      const std::string key = prefix + 's' + c.key;
      EXPECT_EQ(synthRow(layer, c.value), registry.indexOfKey(key)) << key;
    }
  }
}

}  // namespace
}  // namespace velkor
