// What a level of the demo data loads when it is entered, read straight from the main pack: its models and the
// pictures they name, with their decoded sizes. The benchmarks' floors and their choice of the largest level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/PackIndex.h"
#include "support/Pictures.h"

// Level files of the demo pack ("_raw.full.Win32/" entries), as the level's entry loads them.
struct SLevelFiles
{
    int iLevel = -1;
    std::vector<std::string> vModels;   // the scene, collision and silhouette models the level has
    std::vector<std::string> vPictures; // the distinct pictures those models name
    uint64_t qwPictureBytes = 0;        // the pictures decoded to RGBA
    uint64_t qwModelBytes = 0;          // the models' vertex and index arrays as read
};
// Every level of the pack, in level order (level N exists while "_level_N.obj.3dx" does).
bool ReadLevelFiles(const CPackIndex& pack, std::vector<SLevelFiles>* pLevels, std::string* pstrError);
// The level whose decoded pictures and models are the largest.
const SLevelFiles* LargestLevel(const std::vector<SLevelFiles>& levels);

// The main pack of this build's demo data folder.
std::string DemoPackPath();
