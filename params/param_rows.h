// Row indices of the parameter table, so that engine, voices, effects and arpeggiator name
// rows without string look-ups. The layout: 36 program-wide rows, then 8 layer blocks of 33
// rows, then 8 synthesis blocks of 42 rows, then the 22 effect rows.
#pragma once

namespace velkor {

// The static_asserts at the end tie this total to the block bases and sizes.
inline constexpr int kParamCount = 658;
inline constexpr int kLayerCount = 8;
// The layer blocks start right after the 36 program-wide rows 0–35.
inline constexpr int kLayerBlockBase = 36;
inline constexpr int kLayerBlockSize = 33;
inline constexpr int kSynthBlockBase = 300;  // 36 + 8 · 33
inline constexpr int kSynthBlockSize = 42;
inline constexpr int kFxBlockBase = 636;     // 300 + 8 · 42
inline constexpr int kFxParamCount = 22;     // rows 636–657

// Program-wide rows 0–35, named after their keys.
inline constexpr int kRowVol = 0;
inline constexpr int kRowPoly = 1;
inline constexpr int kRowGlide = 2;
inline constexpr int kRowBup = 3;
inline constexpr int kRowBdn = 4;
inline constexpr int kRowVCurve = 5;
inline constexpr int kRowDouble = 6;
inline constexpr int kRowDrift = 7;
inline constexpr int kRowVecOn = 8;
inline constexpr int kRowVecX = 9;
inline constexpr int kRowVecY = 10;
inline constexpr int kRowVecLr = 11;
inline constexpr int kRowVecLd = 12;
// LFO 1 takes rows 13–19 and LFO 2 takes rows 20–24.
inline constexpr int kRowLfo1Shp = 13;
inline constexpr int kRowLfo1Rate = 14;
inline constexpr int kRowLfo1Dly = 15;
inline constexpr int kRowLfo1Pit = 16;
inline constexpr int kRowLfo1Mw = 17;
inline constexpr int kRowLfo1Flt = 18;
inline constexpr int kRowLfo1Amp = 19;
inline constexpr int kRowLfo2Shp = 20;
inline constexpr int kRowLfo2Rate = 21;
inline constexpr int kRowLfo2Pan = 22;
inline constexpr int kRowLfo2Flt = 23;
inline constexpr int kRowLfo2Amp = 24;
inline constexpr int kRowMwFlt = 25;
inline constexpr int kRowAtPit = 26;
inline constexpr int kRowAtFlt = 27;
inline constexpr int kRowAtAmp = 28;
// The arpeggiator rows 29–35 close the program-wide block, which is why kLayerBlockBase is 36.
inline constexpr int kRowArpOn = 29;
inline constexpr int kRowArpMode = 30;
inline constexpr int kRowArpRate = 31;
inline constexpr int kRowArpOct = 32;
inline constexpr int kRowArpGate = 33;
inline constexpr int kRowArpLatch = 34;
inline constexpr int kRowArpSwing = 35;

// Offsets inside a layer block (key "l" + layer digit + suffix).
inline constexpr int kLayerOn = 0;
// Layer offsets run from 0 to 32 with no gaps.
inline constexpr int kLayerKm = 1;
inline constexpr int kLayerLev = 2;
inline constexpr int kLayerPan = 3;
inline constexpr int kLayerXp = 4;
inline constexpr int kLayerFine = 5;
inline constexpr int kLayerTs = 6;
inline constexpr int kLayerKlo = 7;
inline constexpr int kLayerKhi = 8;
inline constexpr int kLayerVlo = 9;
inline constexpr int kLayerVhi = 10;
inline constexpr int kLayerVs = 11;
inline constexpr int kLayerSt = 12;
inline constexpr int kLayerDly = 13;
inline constexpr int kLayerFt = 14;
inline constexpr int kLayerCut = 15;
inline constexpr int kLayerRes = 16;
inline constexpr int kLayerFenv = 17;
inline constexpr int kLayerFkey = 18;
inline constexpr int kLayerFvel = 19;
inline constexpr int kLayerAa = 20;
inline constexpr int kLayerAd = 21;
inline constexpr int kLayerAs = 22;
inline constexpr int kLayerAr = 23;
inline constexpr int kLayerFa = 24;
inline constexpr int kLayerFd = 25;
inline constexpr int kLayerFs = 26;
inline constexpr int kLayerFr = 27;
inline constexpr int kLayerSrc = 28;
inline constexpr int kLayerRoot = 29;
inline constexpr int kLayerLoop = 30;
inline constexpr int kLayerLps = 31;
// The last layer offset: kLayerLpe + 1 must equal kLayerBlockSize.
inline constexpr int kLayerLpe = 32;

// Offsets inside a synthesis block (key "l" + layer digit + "s" + suffix).
inline constexpr int kSynthType = 0;
// Synthesis offsets run from 0 to 41 with no gaps.
inline constexpr int kSynthO1w = 1;
inline constexpr int kSynthO1pw = 2;
inline constexpr int kSynthO2w = 3;
inline constexpr int kSynthO2s = 4;
inline constexpr int kSynthO2d = 5;
inline constexpr int kSynthOmix = 6;
inline constexpr int kSynthSub = 7;
inline constexpr int kSynthNoise = 8;
inline constexpr int kSynthWa = 9;
inline constexpr int kSynthWb = 10;
inline constexpr int kSynthMorph = 11;
inline constexpr int kSynthMenv = 12;
inline constexpr int kSynthMlfo = 13;
inline constexpr int kSynthAlg = 14;
inline constexpr int kSynthR1 = 15;
inline constexpr int kSynthR2 = 16;
inline constexpr int kSynthR3 = 17;
inline constexpr int kSynthR4 = 18;
inline constexpr int kSynthM2 = 19;
inline constexpr int kSynthM3 = 20;
inline constexpr int kSynthM4 = 21;
inline constexpr int kSynthFb = 22;
inline constexpr int kSynthFmvel = 23;
inline constexpr int kSynthUni = 24;
inline constexpr int kSynthUdet = 25;
inline constexpr int kSynthUsp = 26;
inline constexpr int kSynthFt = 27;
inline constexpr int kSynthCut = 28;
inline constexpr int kSynthRes = 29;
inline constexpr int kSynthFenv = 30;
inline constexpr int kSynthFkey = 31;
inline constexpr int kSynthFvel = 32;
inline constexpr int kSynthDrv = 33;
inline constexpr int kSynthAa = 34;
inline constexpr int kSynthAd = 35;
inline constexpr int kSynthAs = 36;
inline constexpr int kSynthAr = 37;
inline constexpr int kSynthFa = 38;
inline constexpr int kSynthFd = 39;
inline constexpr int kSynthFs = 40;
// The last synthesis offset: kSynthFr + 1 must equal kSynthBlockSize.
inline constexpr int kSynthFr = 41;

// Row of a layer's parameter; layerIndex is 0…7 (layer number − 1), offset one of kLayer….
constexpr int layerRow(int layerIndex, int offset) {
  // Worked example: layerRow(2, kLayerCut) = 36 + 33 · 2 + 15 = 117, the cutoff row of layer 3.
  return kLayerBlockBase + kLayerBlockSize * layerIndex + offset;
}

// Row of a layer's synthesis parameter; layerIndex is 0…7, offset one of kSynth….
constexpr int synthRow(int layerIndex, int offset) {
  // synthRow(0, kSynthType) is 300, and synthRow(7, kSynthFr) = 300 + 294 + 41 = 635, the last row
  // before the effects.
  return kSynthBlockBase + kSynthBlockSize * layerIndex + offset;
}

// Effect rows 636–657, named after their keys; effect value i is row kFxBlockBase + i.
inline constexpr int kRowFx1T = 636;
inline constexpr int kRowFx1A = 637;
inline constexpr int kRowFx1B = 638;
inline constexpr int kRowFx1C = 639;
inline constexpr int kRowFx1M = 640;
inline constexpr int kRowFx2T = 641;
inline constexpr int kRowFx2Tm = 642;
inline constexpr int kRowFx2S = 643;
inline constexpr int kRowFx2Fb = 644;
inline constexpr int kRowFx2D = 645;
inline constexpr int kRowFx2M = 646;
// The reverb rows are 647–651.
inline constexpr int kRowRvT = 647;
inline constexpr int kRowRvS = 648;
inline constexpr int kRowRvD = 649;
inline constexpr int kRowRvP = 650;
inline constexpr int kRowRvM = 651;
inline constexpr int kRowEqL = 652;
inline constexpr int kRowEqM = 653;
inline constexpr int kRowEqMf = 654;
inline constexpr int kRowEqH = 655;
inline constexpr int kRowMax = 656;
// The last row of the table: kParamCount − 1.
inline constexpr int kRowWid = 657;

// A past-the-end layer index gives the first row of the next block: 300 + 42 · 8 = 636. The build
// stops if a size or base changes without the others.
static_assert(synthRow(kLayerCount, 0) == kFxBlockBase);
// 36 + 33 · 8 = 300, so the synthesis blocks follow the layer blocks directly.
static_assert(layerRow(kLayerCount, 0) == kSynthBlockBase);
// 636 + 22 = 658 rows, so the effect block ends the table exactly.
static_assert(kFxBlockBase + kFxParamCount == kParamCount);

}  // namespace velkor
