// The keyboard strip at the bottom of the editor: five octaves and a top C of white keys
// from x 150, black keys 0.62 of a white key wide over the top 103.2 units, the pitch and
// mod wheels and the octave buttons. Its geometry is shared by the painter and by keyAt.
#pragma once

#include <array>
#include <string>

namespace velkor {

struct Canvas;
struct EditorUI;

inline constexpr float kKeysX = 150.0f;
inline constexpr float kKeysY = 600.0f;
inline constexpr float kKeysWidth = 1038.0f;
inline constexpr float kWhiteKeyHeight = 172.0f;
inline constexpr float kBlackKeyHeight = 103.2f;  // 0.6 of a white key
inline constexpr int kWhiteKeyCount = 36;
inline constexpr float kWhiteKeyWidth = 28.833334f;  // 1038 / 36
inline constexpr float kBlackKeyWidth = 17.876667f;  // 0.62 of a white key
inline constexpr float kBlackKeyHalf = 8.9383335f;
inline constexpr int kOctaveMin = 0;
inline constexpr int kOctaveMax = 6;

// Semitones of the seven white keys of an octave, C to B.
inline constexpr std::array<int, 7> kWhiteKeySemitones = {0, 2, 4, 5, 7, 9, 11};
// The five black keys of an octave: centre in white-key units and semitone above C.
inline constexpr std::array<float, 5> kBlackKeyPositions = {0.92f, 2.08f, 3.88f, 5.0f, 6.12f};
inline constexpr std::array<int, 5> kBlackKeySemitones = {1, 3, 6, 8, 10};

// The note of the strip's lowest C: 12 at octave 0, 48 at the default octave 3.
constexpr int keyboardBaseNote(int octave) { return octave * 12 + 12; }

// A point on the strip: the note under it (above 127 on the top keys at high octaves) and
// the velocity its height gives; note −1 when the point is not on a key.
struct KeyHit {
  int note = -1;
  int velocity = 0;
};

// The key under logical (x, y) with the strip at octave. Black keys lie on top of the white
// ones; pressing lower on a key plays louder.
KeyHit keyAt(int octave, float x, float y);

// The drum the current program's kit plays at note ("Acoustic Snare"), empty without a kit.
std::string drumNameOf(const EditorUI& ui, int note);

// Draws the strip (wheels, octave buttons, keys) and pushes its regions.
void paintKeyboardStrip(EditorUI& ui, Canvas& canvas);

}  // namespace velkor
