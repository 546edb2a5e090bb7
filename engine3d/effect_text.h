// Effect projects as text: a TOML form of the binary project file that a
// person writes and reads in an editor, compiled into the binary form and
// made back from it.
//
//   name = "intro"
//   music = "song.ogg"                 # optional, beside this file
//   scenes = ["ship.3dv"]
//   layers = ["title.ife"]
//
//   [[operator]]
//   name = "ship"
//   kind = "scene_render"              # a name from the operator table
//   target = "ship.3dv"                # a scene or layer file, by name or number
//   particles = false                  # every parameter of the kind, by name
//   shadows = false
//   keys = [
//     { start = 0, end = "10s", values = [0, 150, 300] },
//     { start = "10s", end = 600, easing = "slow_middle", values = [300, 450, 600] },
//   ]
//
// Times are whole frames (30 a second) or a text of seconds ("2.5s").
// Easing is "linear", "slow_middle" or "fast_middle" (codes 0, 1, 2; a
// number gives any other code). Parameters are every parameter the kind's
// row of the operator table names, in its range; `bytes = { 20 = 3 }` sets
// record bytes the kind does not name, `kept = [a, b, c, d]` the four
// header values the player keeps, `type = N` an operator type the table
// does not know. Decompiling writes all of these so that compiling the
// text again gives the same bytes.
//
// Every fault names the file, the line and the column and what was
// expected: a TOML syntax error, an unknown key or operator kind, a
// parameter that is missing or out of range, a target that names nothing,
// a key that ends before it starts or starts before the key before it, a
// count above the player's limits, and a scene, layer or music file that
// does not exist where the player will look for it.
#pragma once

#include <string>
#include <vector>

struct EffectText {
    std::string bytes; // the binary project
    std::string music; // the music file, absolute, or empty
};

// Compiles the TOML text of `file` (its folder is where the scenes, layer
// files and music are looked for: in "data" beside it, or beside it). 0, or
// -1 with "FILE:LINE:COLUMN: what is wrong" in *error.
int EffectCompileText(const std::string& text, const std::string& file, EffectText* out,
                      std::string* error);
// The same for the file's contents.
int EffectCompileFile(const std::string& file, EffectText* out, std::string* error);
// The text form of a binary project (its bytes; `file` names it in
// messages and the header comment). 0, or -1 with "FILE: what is wrong".
int EffectDecompile(const std::string& bytes, const std::string& file, std::string* text,
                    std::string* error);

// True when the name ends in ".toml" (letter case aside).
bool EffectIsTextFile(const std::string& file);
