// "v3d import MODEL -o SCENE.3dv [-scale S] [-up y|z] [-timeout S] [-time]":
// a model in any format the Open Asset Import Library reads into a scene
// file, with its textures beside it. Prints what it made and warns about what the
// scene cannot hold. Exit codes: 0 done, 1 a model that cannot be imported
// or an output that cannot be written, 2 bad usage.
#pragma once

// argv[1] is "import". Returns the exit code (failures end the run).
int V3dImport(int argc, char** argv);
