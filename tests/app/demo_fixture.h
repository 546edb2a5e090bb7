// A small data set for running the whole program in tests: every file the
// loading order names, tiny but valid, written into a directory. Layer files
// are plain rectangles whose look the tests can predict: whiteflash.ife is
// opaque white at time 0 and gone by 500, the title cards are black boxes in
// the centre, everything else is transparent.
#pragma once

#include <map>
#include <string>
#include <vector>

// Every file of the set, by name.
std::map<std::string, std::vector<unsigned char>> DemoFixtureFiles();
// Writes the set into dir (which must exist).
void WriteDemoFixture(const std::string& dir);
// Writes the set as the pack dir + "/data.dat".
void WriteDemoFixturePack(const std::string& dir);
