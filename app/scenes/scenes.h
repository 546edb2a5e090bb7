// The scene table: which scene draws which pattern, and the layer files
// each scene lays over its picture at the times the timeline gives.
//
// Every scene is drawn inside the 16:9 band, from a cleared colour and depth
// buffer, as a pure function of the demo time T (and of the tables made at
// load time and the random stream). DrawScenes picks the one scene whose
// pattern range holds the pattern; pattern 25 (the rewind) and 28 (past the
// end) have none. The overlays are the scene's layer files: the white
// flashes that mark pattern starts, title cards, the one-second "porg"
// loop, fades, blur passes over the frame copy and the end screen.
#pragma once

// Draws the scene of the pattern at demo time T.
void DrawScenes(int T, int pattern, int row);
// Runs, without drawing, the steps of the pattern's scene that take numbers
// from the random stream (the logo mosaic's flicker, the digit rain, the end
// screen's noise), exactly as DrawScenes at T would take them. Scenes that
// take none do nothing.
void AdvanceScenes(int T, int pattern);

// The scenes, one per row of the scene table.
void SceneMetaballs(int T, int pattern, int row);   // patterns 0-3
void SceneLogoZoom(int T, int pattern, int row);    // 4
void SceneLogoBreakup(int T, int pattern, int row); // 5
void SceneWalker(int T, int pattern, int row);      // 6-9
void SceneReboot(int T, int pattern, int row);      // 10
void SceneEye(int T, int pattern, int row);         // 11-12
void SceneObjects(int T, int pattern, int row);     // 13-14
void SceneMachine(int T, int pattern, int row);     // 15-16
void SceneRetro(int T, int pattern, int row);       // 17-20
void SceneGreetings(int T, int pattern, int row);   // 21-22
void SceneObjectRow(int T, int pattern, int row);   // 23-24
void SceneEnd(int T, int pattern, int row);         // 26-27

// The close of the rewind frame: the dots of "tessival.raw" flying in,
// driven by the real (not the rewound) time.
void DrawRewindDots(int realTime);

// whiteflash.ife at layer time t.
void Flash(float t);
// The 2D pass: texture, modelview and projection identity and the
// 1280 x 720 layer projection.
void Pass2D();
