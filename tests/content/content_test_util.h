// Helpers of the data tests: the pack made by the build, entries read through
// the virtual file system exactly as the demo reads them, and the list of
// every name the demo loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/sys.h"

namespace contenttest {

inline std::string packPath() {
    return std::string(VARLINGS_BINARY_DIR) + "/bin/data.dat";
}
inline std::string programPath() {
    return std::string(VARLINGS_BINARY_DIR) + "/bin/varlings-data";
}

// Mounts the build's data.dat once per process.
inline bool mountPack() {
    static int mounted = SYS_FilePackOpen(packPath().c_str()) == 0 ? 1 : -1;
    return mounted == 1;
}

// Whole entry through SYS_FileOpen; false when nobody holds the name.
inline bool readEntry(const std::string& name, std::string& out) {
    out.clear();
    SYS_File_t* f = SYS_FileOpen(name.c_str(), 0);
    if (!f) return false;
    char buf[65536];
    int n;
    while ((n = SYS_FileRead(f, buf, sizeof buf)) > 0)
        out.append(buf, n);
    SYS_FileClose(f);
    return true;
}

inline std::string readDisk(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// The layer files of the loading order, in that order.
inline const std::vector<std::string>& layerFiles() {
    static const std::vector<std::string> v = {
        "loading.ife",    "white_fadein.ife", "endscreen.ife",    "noise.ife",
        "v_blur.ife",     "h_blur.ife",       "facts1.ife",       "test.ife",
        "test2.ife",      "fact.ife",         "blackfadeout.ife", "eparty.ife",
        "whiteflash.ife", "vlglogo.ife",      "mainlogo.ife",     "retro.ife",
        "anaglyph.ife",   "porg.ife",         "research.ife",     "reboothatter.ife",
        "reboot.ife",     "reboot2.ife",      "robb.ife",         "film.ife",
        "recycle.ife",    "redesign.ife",     "ready.ife",        "restart.ife",
        "respect.ife"};
    return v;
}

// The meshes of the loading order (each is three files).
inline const std::vector<std::string>& meshNames() {
    static const std::vector<std::string> v = {"0003_Object001",
                                               "0000_BAL_FELSO",
                                               "0001_BAL_ALSO",
                                               "0002_BAL_TALP",
                                               "0004_JOBB_FELSO",
                                               "0005_JOBB_ALSO",
                                               "0006_JOBB_TALP",
                                               "0000_ROBOT",
                                               "0000_Turn_Objec",
                                               "0000_Lightspher",
                                               "0001_Sphere002",
                                               "0002_Rundu2",
                                               "0000_Machone",
                                               "0001_Rundung_1",
                                               "01",
                                               "02",
                                               "03",
                                               "04",
                                               "05",
                                               "06",
                                               "07",
                                               "08",
                                               "09",
                                               "10",
                                               "11",
                                               "12",
                                               "13"};
    return v;
}

// Every image the loading order names, as texture or whole file.
inline std::vector<std::string> imageNames() {
    std::vector<std::string> v = {"envmap.tga",   "vlglogo128.tga", "techpadlo.tga",
                                  "robbanas.tga", "Mainlogo.tga",   "boot.tga",
                                  "szem.tga",     "lastframe.tga",  "space.tga"};
    for (int i = 1; i <= 13; i++) {
        v.push_back(std::to_string(i) + ".tga");
        v.push_back("f" + std::to_string(i) + ".tga");
    }
    for (char c = 'a'; c <= 'z'; c++)
        v.push_back(std::string(1, c) + ".tga");
    return v;
}

// The whole list of names the demo opens (texture names inside the layer files
// and the fonts named by the dialog files are checked where those are parsed).
inline std::vector<std::string> loadedNames() {
    std::vector<std::string> v = layerFiles();
    for (const std::string& s : imageNames())
        v.push_back(s);
    for (const char* s : {"Mainlogo.raw", "bootmask.raw", "tessival.raw", "envmap.vs", "envmap.ps",
                          "music.ogg", "cfg.xml", "msgbox.xml"})
        v.push_back(s);
    for (const std::string& m : meshNames())
        for (const char* ext : {".face", ".vertex", ".vertexnormal"})
            v.push_back(m + ext);
    return v;
}

} // namespace contenttest
