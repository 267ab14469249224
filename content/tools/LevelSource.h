// Reader of the demo game's readable level sources (content/levels/*.txt): a generic line parser, the object
// records that both the pictures and the pick areas come from, and the checks every source must pass.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// One line of a source: a directive word, positional words and name=value fields. A line that ends with "{"
// opens a block whose lines are its children, up to the matching "}".
struct SSourceNode
{
    std::string strWord;
    std::vector<std::string> args;
    std::map<std::string, std::string> fields;
    std::vector<SSourceNode> children;
    int iLine = 0;

    // The field's value, or null when the line has none.
    const std::string* Field(const std::string& strName) const;
    std::string FieldOr(const std::string& strName, const std::string& strDefault) const;
    // The first child with that directive word and, when given, that first argument.
    const SSourceNode* Child(const std::string& strWord, const char* pszArg = nullptr) const;
    std::vector<const SSourceNode*> Children(const std::string& strWord) const;
};

// Parses a whole source text. Errors name the file and the line.
bool ParseSource(const std::string& strText, const std::string& strName, SSourceNode* pRoot, std::string* pError);

// Numbers in the C locale (integers within +-1,000,000) and comma-separated lists ("-" or empty: none; an empty
// item is refused).
bool ParseInt(const std::string& s, int* pValue);
bool ParseDouble(const std::string& s, double* pValue);
bool ParseList(const std::string& s, std::vector<std::string>* pItems);

// Pack name of a scene's picture: "textures/scene_" LEVEL PART ".png" (PART "", "_objects", "_front", "_icons").
std::string ScenePictureName(const std::string& strLevel, const char* pszPart);

// The fourteen object kinds by their two-letter codes, in kind order (the index is the kind).
extern const char* const g_apszObjectKinds[14];
int ObjectKindFromCode(const std::string& strCode); // -1 when unknown

struct SRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool Overlaps(const SRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    bool Inside(int W, int H) const { return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= W && y + h <= H; }
    double CentreX() const { return x + w / 2.0; }
    double CentreY() const { return y + h / 2.0; }
};

// Picture layers of a scene: every object is drawn into one of them at its place in background pixels.
enum EObjectLayer
{
    LAYER_BACK,    // the background picture itself (the scene's own drawing)
    LAYER_OBJECTS, // the objects picture: findable objects, arrows, props that come and go
    LAYER_FRONT,   // the foreground picture, drawn over the objects (a click mask from its alpha)
    LAYER_SIGN,    // a picture of its own with a localized variant
};

struct SObjectSource
{
    std::string strName;
    int iKind = -1;
    std::string strKey;  // string key of the object's name ("-" none)
    std::string strDraw; // drawing routine of the art tool
    EObjectLayer eLayer = LAYER_OBJECTS;
    SRect rect;        // pick area and drawn box, virtual pixels of the background
    double fAngle = 0; // degrees, clockwise, about the box centre
    double fShade = 0; // -1..1: darkened toward the scene's shadows or lightened
    int iIcon = -1;    // cell of the scene's toolbar picture sheet, -1 none
    int iLine = 0;
    const SSourceNode* pNode = nullptr;
};

struct SLevelSource
{
    std::string strName; // file name without ".txt"
    std::string strType; // hidden, jigsaw, shoot, sliding or match3; zone or usezone for a tooltip
    bool bTooltip = false;
    int iBackgroundW = 1024, iBackgroundH = 768;
    std::vector<SObjectSource> objects;
    SSourceNode root;

    const SObjectSource* FindObject(const std::string& strName) const;
    int ObjectIndex(const std::string& strName) const; // -1 when unknown
};

// Reads content/levels/NAME.txt into a level or a tooltip; the first line and the objects are checked here.
bool ReadLevelSource(const std::string& strPath, SLevelSource* pLevel, std::string* pError);

// Every source of the game: "game.txt" (order of levels and tooltips, menus, tutorial, screens) and the levels
// it names, in level order.
struct SGameSource
{
    SSourceNode game;
    std::vector<SLevelSource> levels;
    std::vector<SLevelSource> tooltips;
    int LevelIndex(const std::string& strName) const;
};
bool ReadGameSource(const std::string& strFolder, SGameSource* pGame, std::string* pError);

// What a source may name outside itself.
struct SSourceNames
{
    std::set<std::string> strings; // string keys (without "STR_")
    std::set<std::string> sounds;  // sound names (without "SOUND_")
};

// Cross-checks of the whole game: references to objects, levels, tooltips, texts and sounds, object boxes
// inside the background and apart from each other in the objects layer, enough objects to find. Every problem
// found is appended to the list.
void CheckGameSource(const SGameSource& game, const SSourceNames& names, std::vector<std::string>* pProblems);

// Number of findable objects of a hidden-object level (kinds XO, HO, CO, BO).
int CountFindableObjects(const SLevelSource& level);
