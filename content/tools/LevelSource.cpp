// Reader and checks of the readable level sources.
#include "content/tools/LevelSource.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

// The position of a code is the kind number stored in iKind, so the order matters: the first four
// (XO, HO, CO, BO, numbers 0 to 3) are the kinds that the checks count as objects to find. A new
// code also changes the bound of the loop in ObjectKindFromCode.
const char* const g_apszObjectKinds[14] = {"XO", "HO", "CO", "BO", "BT", "FX", "AO",
                                           "QZ", "GO", "IT", "SO", "BG", "FG", "IO"};

// An empty code matches nothing and gives -1, so ReadObject refuses an object without a kind by
// the same test as one with an unknown kind.
int ObjectKindFromCode(const std::string& strCode)
{
    for (int i = 0; i < 14; ++i)
        if (strCode == g_apszObjectKinds[i])
            return i;
    return -1;
}

// Null means the field was not given; a field given as "name=" yields a pointer to an empty string
// instead. The pointer leads into the node's own map and must not outlive it.
const std::string* SSourceNode::Field(const std::string& strName) const
{
    auto it = fields.find(strName);
    return it == fields.end() ? nullptr : &it->second;
}

// The default replaces only an absent field. "key=" with nothing after it returns the empty
// string, not the default.
std::string SSourceNode::FieldOr(const std::string& strName, const std::string& strDefault) const
{
    const std::string* p = Field(strName);
    return p ? *p : strDefault;
}

// Returns the first match in source order. A null pszArg accepts any child with the word;
// otherwise the child's first argument must equal it, and a child without arguments never matches.
const SSourceNode* SSourceNode::Child(const std::string& strChild, const char* pszArg) const
{
    for (const SSourceNode& c : children)
        if (c.strWord == strChild && (!pszArg || (!c.args.empty() && c.args[0] == pszArg)))
            return &c;
    return nullptr;
}

// The pointers lead into this node's children in source order and hold only while that vector is
// left unchanged.
std::vector<const SSourceNode*> SSourceNode::Children(const std::string& strChild) const
{
    std::vector<const SSourceNode*> out;
    for (const SSourceNode& c : children)
        if (c.strWord == strChild)
            out.push_back(&c);
    return out;
}

namespace
{
std::string Where(const std::string& strName, int iLine)
{
    return strName + " line " + std::to_string(iLine) + ": ";
}

// Splits a line into words: blanks separate them, "..." keeps blanks inside one, '#' outside quotes ends it.
bool SplitWords(const std::string& line, std::vector<std::string>* pWords, std::string* pError)
{
    std::string word;
    // bInWord is kept apart from the word's text so that an empty pair of quotes still counts as a
    // word, which testing word.empty() would lose.
    bool bInWord = false, bQuoted = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (bQuoted)
        {
            if (c == '"')
                bQuoted = false;
            else
                word += c;
            continue;
        }
        // A '#' directly after a word's characters also starts the comment: "lamp#old" gives the
        // word "lamp", which is pushed after the loop.
        if (c == '#')
            break;
        if (c == '"')
        {
            // A quote may open in the middle of a word, so text="two words" becomes the single
            // word "text=two words". The quotes themselves are dropped.
            bQuoted = bInWord = true;
            continue;
        }
        if (c == ' ' || c == '\t')
        {
            if (bInWord)
                pWords->push_back(word);
            word.clear();
            bInWord = false;
            continue;
        }
        word += c;
        bInWord = true;
    }
    // Each line is split on its own, so a quoted text can't run on to the next one. The comma
    // expression stores the message and then returns false, a form used for the errors throughout
    // this reader.
    if (bQuoted)
        return *pError = "unterminated quote", false;
    if (bInWord)
        pWords->push_back(word);
    return true;
}
} // namespace

// Builds the tree line by line: the first word is the directive, words with '=' become fields and
// the others arguments. "object lamp kind=HO {" gives the word "object", the argument "lamp", the
// field kind with value "HO", and an open block that takes the following lines as children. On
// failure *pRoot holds what was read up to the error.
bool ParseSource(const std::string& strText, const std::string& strName, SSourceNode* pRoot, std::string* pError)
{
    *pRoot = SSourceNode();
    // Stack of the blocks still open, outermost first. The root stays at the bottom, so a size of
    // 1 means that no block is open.
    std::vector<SSourceNode*> open{pRoot};
    std::istringstream in(strText);
    std::string line;
    for (int iLine = 1; std::getline(in, line); ++iLine)
    {
        // The text is read in binary, so lines ending in CR LF still carry the CR here; left in,
        // it would become part of the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        std::string strWhy;
        if (!SplitWords(line, &words, &strWhy))
            return *pError = Where(strName, iLine) + strWhy, false;
        if (words.empty())
            continue;
        // A closing brace counts only when it is the sole word of its line, though a '#' comment
        // may follow it.
        if (words.size() == 1 && words[0] == "}")
        {
            if (open.size() == 1)
                return *pError = Where(strName, iLine) + "\"}\" closes no block", false;
            open.pop_back();
            continue;
        }
        // The opening brace must be a word of its own at the end of the line: "stage {" opens a
        // block, "stage{" is a directive of that name.
        const bool bOpens = words.back() == "{";
        if (bOpens)
            words.pop_back();
        if (words.empty())
            return *pError = Where(strName, iLine) + "a block needs a directive", false;
        SSourceNode node;
        node.strWord = words[0];
        node.iLine = iLine;
        for (size_t i = 1; i < words.size(); ++i)
        {
            // Only the first '=' divides a word, so "a=b=c" is the field a with the value "b=c".
            // SplitWords has already removed the quotes, so an '=' that stood inside them divides
            // the word too.
            const size_t eq = words[i].find('=');
            if (eq == std::string::npos)
            {
                node.args.push_back(words[i]);
                continue;
            }
            const std::string strField = words[i].substr(0, eq);
            if (strField.empty())
                return *pError = Where(strName, iLine) + "\"" + words[i] + "\" has no field name", false;
            // emplace keeps the value already there and reports the clash in second, which is how
            // a repeated field is noticed.
            if (!node.fields.emplace(strField, words[i].substr(eq + 1)).second)
                return *pError = Where(strName, iLine) + "the field " + strField + " is given twice", false;
        }
        // Only the innermost open block gains children. A vector that holds an open block
        // therefore can't grow until that block is closed, and this keeps the pointers on the
        // stack valid. The node is moved into place first and its address taken afterwards.
        open.back()->children.push_back(std::move(node));
        if (bOpens)
            open.push_back(&open.back()->children.back());
    }
    // The innermost unclosed block is named, with the line where it was opened, since the end of
    // the text would say little about the place.
    if (open.size() > 1)
        return *pError =
                   Where(strName, open.back()->iLine) + "the block \"" + open.back()->strWord + "\" is not closed",
               false;
    return true;
}

// Accepts a decimal number that fills the whole string, from -1000000 to 1000000. On failure
// *pValue is left as it was.
bool ParseInt(const std::string& s, int* pValue)
{
    if (s.empty())
        return false;
    char* pEnd = nullptr;
    const long v = std::strtol(s.c_str(), &pEnd, 10);
    // strtol stops at the first character it can't use, so "12a" leaves pEnd at the 'a' and fails.
    // The range test also catches numbers too large for a long, because strtol then returns the
    // largest or smallest long.
    if (*pEnd != 0 || v < -1000000 || v > 1000000)
        return false;
    *pValue = static_cast<int>(v);
    return true;
}

// Unlike ParseInt, a failed call may still have changed *pValue.
bool ParseDouble(const std::string& s, double* pValue)
{
    if (s.empty())
        return false;
    std::istringstream in(s);
    // The classic locale fixes the decimal point as '.', whatever global locale the program runs
    // under.
    in.imbue(std::locale::classic());
    in >> *pValue;
    // The extraction must succeed and also reach the end: "1.5x" reads 1.5 but leaves the 'x', so
    // it is refused.
    return in && in.peek() == EOF;
}

// An empty string or "-" is a valid empty list. An empty item is an error, so "a,,b" and "a,"
// return false, with the items up to and including the empty one left in *pItems.
bool ParseList(const std::string& s, std::vector<std::string>* pItems)
{
    pItems->clear();
    if (s.empty() || s == "-")
        return true;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = s.find(',', start);
        // For "a,b" the first pass finds the comma at 1 and takes "a"; the second starts at 2,
        // finds no comma and takes the rest, "b".
        pItems->push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (pItems->back().empty())
            return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// The parts are joined without a separator, so pszPart has to bring its own: "attic" and "_back"
// give "textures/scene_attic_back.png".
std::string ScenePictureName(const std::string& strLevel, const char* pszPart)
{
    return "textures/scene_" + strLevel + pszPart + ".png";
}

namespace
{
// Reads X,Y,W,H. The corner may be negative, but width and height must be above zero. A rectangle
// refused for its size has already been stored in *pRect.
bool ParseRect(const std::string& s, SRect* pRect)
{
    int v[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const size_t comma = s.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not, so both
        // "1,2,3" and "1,2,3,4,5" are refused.
        if ((i < 3) != (comma != std::string::npos))
            return false;
        if (!ParseInt(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &v[i]))
            return false;
        start = comma + 1;
    }
    *pRect = {v[0], v[1], v[2], v[3]};
    return v[2] > 0 && v[3] > 0;
}

// Fills *pObject step by step and stops at the first error, so the object is usable only when this
// returns true. Optional fields that are absent leave the defaults of SObjectSource in place.
bool ReadObject(const SSourceNode& node, const std::string& strName, SObjectSource* pObject, std::string* pError)
{
    const std::string where = Where(strName, node.iLine);
    if (node.args.size() != 1)
        return *pError = where + "an object line is \"object NAME kind=.. rect=..\"", false;
    SObjectSource& o = *pObject;
    o.strName = node.args[0];
    o.iLine = node.iLine;
    // The object refers back to its node so that later checks can read further fields, such as its
    // tooltip. The node must stay where it is in the tree for as long as the object is used.
    o.pNode = &node;
    o.iKind = ObjectKindFromCode(node.FieldOr("kind", ""));
    if (o.iKind < 0)
        return *pError = where + "unknown object kind \"" + node.FieldOr("kind", "") + "\"", false;
    const std::string* pRect = node.Field("rect");
    if (!pRect || !ParseRect(*pRect, &o.rect))
        return *pError = where + "rect=X,Y,W,H is missing or malformed", false;
    o.strKey = node.FieldOr("key", "-");
    o.strDraw = node.FieldOr("draw", "");
    const std::string strLayer = node.FieldOr("layer", "objects");
    // The index found here is cast straight to EObjectLayer, so these names must stay in the order
    // of that enumeration.
    static const char* const s_apszLayers[] = {"back", "objects", "front", "sign"};
    bool bLayer = false;
    for (int i = 0; i < 4; ++i)
        if (strLayer == s_apszLayers[i])
            o.eLayer = static_cast<EObjectLayer>(i), bLayer = true;
    if (!bLayer)
        return *pError = where + "unknown layer \"" + strLayer + "\"", false;
    if (const std::string* p = node.Field("angle"); p && !ParseDouble(*p, &o.fAngle))
        return *pError = where + "angle is not a number", false;
    if (const std::string* p = node.Field("shade"); p && (!ParseDouble(*p, &o.fShade) || o.fShade < -1 || o.fShade > 1))
        return *pError = where + "shade must be a number from -1 to 1", false;
    if (const std::string* p = node.Field("icon"); p && (!ParseInt(*p, &o.iIcon) || o.iIcon < 0 || o.iIcon > 31))
        return *pError = where + "icon must be a cell from 0 to 31", false;
    return true;
}
} // namespace

// The pointer leads into objects and is invalid once another object is added.
const SObjectSource* SLevelSource::FindObject(const std::string& strObject) const
{
    const int i = ObjectIndex(strObject);
    return i < 0 ? nullptr : &objects[i];
}

// The index is the object's place in source order. ReadLevelSource refuses a second object of the
// same name, so the first match is the only one.
int SLevelSource::ObjectIndex(const std::string& strObject) const
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].strName == strObject)
            return static_cast<int>(i);
    return -1;
}

static bool ReadText(const std::string& strPath, std::string* pText, std::string* pError)
{
    // Binary mode hands over the bytes unchanged, line ends included; ParseSource removes the CRs.
    // An empty file is read successfully as an empty text, and it is left to the caller to object
    // to it.
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return *pError = "cannot read " + strPath, false;
    std::stringstream ss;
    ss << in.rdbuf();
    *pText = ss.str();
    return true;
}

// The types a level may have. Tooltips have their own two, "zone" and "usezone", tested in
// ReadLevelSource.
static const char* const s_apszLevelTypes[] = {"hidden", "jigsaw", "shoot", "sliding", "match3"};

// Takes the name from the path, parses the text, checks the head directive, then the background,
// and last collects the objects. It stops at the first error, with *pLevel partly filled. A
// tooltip is accepted as readily as a level, so the caller has to look at bTooltip.
bool ReadLevelSource(const std::string& strPath, SLevelSource* pLevel, std::string* pError)
{
    *pLevel = SLevelSource();
    std::string text;
    if (!ReadText(strPath, &text, pError))
        return false;
    const size_t slash = strPath.find_last_of('/');
    const std::string strFile = slash == std::string::npos ? strPath : strPath.substr(slash + 1);
    // Drops the last four characters as the ending: "levels/attic.txt" gives the file "attic.txt"
    // and the name "attic". Only '/' counts as a folder separator.
    pLevel->strName = strFile.size() > 4 ? strFile.substr(0, strFile.size() - 4) : strFile;
    if (!ParseSource(text, strFile, &pLevel->root, pError))
        return false;
    // The head must be the very first directive and repeat the name of the file, so a source that
    // was copied or renamed without changing its head is refused.
    const SSourceNode* pHead = pLevel->root.children.empty() ? nullptr : &pLevel->root.children[0];
    if (!pHead || (pHead->strWord != "level" && pHead->strWord != "tooltip") || pHead->args.size() != 2 ||
        pHead->args[0] != pLevel->strName)
        return *pError = strFile + ": the first directive must be \"level " + pLevel->strName +
                         " TYPE\" or \"tooltip " + pLevel->strName + " TYPE\"",
               false;
    pLevel->bTooltip = pHead->strWord == "tooltip";
    pLevel->strType = pHead->args[1];
    bool bType = false;
    for (const char* pszType : s_apszLevelTypes)
        bType |= !pLevel->bTooltip && pLevel->strType == pszType;
    bType |= pLevel->bTooltip && (pLevel->strType == "zone" || pLevel->strType == "usezone");
    if (!bType)
        return *pError = Where(strFile, pHead->iLine) + "unknown level type \"" + pLevel->strType + "\"", false;
    // The directive is optional; without it the sizes keep their defaults. When it is given, both
    // must be above zero.
    if (const SSourceNode* pBack = pLevel->root.Child("background"))
    {
        if (pBack->args.size() != 2 || !ParseInt(pBack->args[0], &pLevel->iBackgroundW) ||
            !ParseInt(pBack->args[1], &pLevel->iBackgroundH) || pLevel->iBackgroundW <= 0 || pLevel->iBackgroundH <= 0)
            return *pError = Where(strFile, pBack->iLine) + "background needs a width and a height", false;
    }
    // Only directives at the top level of the file become objects. Directives with other words
    // pass without an error here and remain in the tree for later readers.
    for (const SSourceNode& node : pLevel->root.children)
    {
        if (node.strWord != "object")
            continue;
        SObjectSource o;
        if (!ReadObject(node, strFile, &o, pError))
            return false;
        // The test has to come before the object is added, or each object would find itself.
        if (pLevel->FindObject(o.strName))
            return *pError = Where(strFile, node.iLine) + "the object " + o.strName + " is given twice", false;
        pLevel->objects.push_back(o);
    }
    return true;
}

// The number of a level is its place among the level lines of game.txt. If a name is listed twice,
// the first place is returned.
int SGameSource::LevelIndex(const std::string& strName) const
{
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].strName == strName)
            return static_cast<int>(i);
    return -1;
}

// Reads game.txt, then the levels and then the tooltips it names, each from NAME.txt in the same
// folder. The first error ends the reading and leaves *pGame partly filled. References between the
// files are not looked at here; CheckGameSource does that.
bool ReadGameSource(const std::string& strFolder, SGameSource* pGame, std::string* pError)
{
    *pGame = SGameSource();
    std::string text;
    if (!ReadText(strFolder + "/game.txt", &text, pError) || !ParseSource(text, "game.txt", &pGame->game, pError))
        return false;
    for (const SSourceNode* pLevel : pGame->game.Children("level"))
    {
        if (pLevel->args.size() != 1)
            return *pError = Where("game.txt", pLevel->iLine) + "a level line is \"level NAME\"", false;
        SLevelSource level;
        if (!ReadLevelSource(strFolder + "/" + pLevel->args[0] + ".txt", &level, pError))
            return false;
        pGame->levels.push_back(std::move(level));
    }
    for (const SSourceNode* pTooltip : pGame->game.Children("tooltip"))
    {
        if (pTooltip->args.size() != 1)
            return *pError = Where("game.txt", pTooltip->iLine) + "a tooltip line is \"tooltip NAME\"", false;
        SLevelSource tooltip;
        if (!ReadLevelSource(strFolder + "/" + pTooltip->args[0] + ".txt", &tooltip, pError))
            return false;
        if (!tooltip.bTooltip)
            return *pError = pTooltip->args[0] + ".txt is not a tooltip", false;
        pGame->tooltips.push_back(std::move(tooltip));
    }
    // ReadLevelSource accepts both heads, so a tooltip listed on a level line is only caught here.
    for (const SLevelSource& level : pGame->levels)
        if (level.bTooltip)
            return *pError = level.strName + ".txt is a tooltip, not a level", false;
    if (pGame->levels.empty())
        return *pError = "game.txt names no level", false;
    return true;
}

// Kinds 0 to 3 are counted, the codes XO, HO, CO and BO; each comparison adds 1 or 0.
int CountFindableObjects(const SLevelSource& level)
{
    int n = 0;
    for (const SObjectSource& o : level.objects)
        n += o.iKind <= 3;
    return n;
}

namespace
{
bool EndsWith(const std::string& s, const char* pszEnd)
{
    const size_t n = std::char_traits<char>::length(pszEnd);
    // The length is compared first because the unsigned subtraction would wrap for a string
    // shorter than the ending. "text" against "-text" is 4 against 5 and simply fails.
    return s.size() >= n && s.compare(s.size() - n, n, pszEnd) == 0;
}

// Unlike ParseList this can't fail: it keeps empty items and "-" as they stand and leaves them to
// the check made on each item. An empty string gives one empty item.
std::vector<std::string> SplitList(const std::string& strList)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true)
    {
        const size_t comma = strList.find(',', start);
        out.push_back(strList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return out;
        start = comma + 1;
    }
}

// Collects the problems of the game and of each level and tooltip; references are checked against the names
// the sources give.
class CChecker
{
public:
    // Keeps references to the game and the names, so both must outlive the checker. The tooltip
    // names are gathered first so that levels can refer to tooltips that are checked after them.
    CChecker(const SGameSource& game, const SSourceNames& names, std::vector<std::string>* pProblems)
        : m_game(game), m_names(names), m_pProblems(pProblems)
    {
        for (const SLevelSource& tooltip : game.tooltips)
            m_tooltips.insert(tooltip.strName);
    }

    void Game()
    {
        m_strFile = "game.txt";
        // With no scene and no own element set, Object finds nothing to search and accepts any
        // object name, while texts, sounds, tooltips and levels are still checked.
        m_pOwn = m_pScene = nullptr;
        Walk(m_game.game);
    }

    // Sets the file, own element and scene that Walk and the small checks rely on, then checks the
    // objects, the whole tree, and the rules that hold only for a tooltip or only for a level.
    void Element(const SLevelSource& element)
    {
        m_strFile = element.strName + ".txt";
        m_pOwn = &element;
        m_pScene = &element;
        if (element.bTooltip)
        {
            const SSourceNode* pScene = element.root.Child("scene");
            // When the scene can't be found the pointer stays null. That is reported once, and
            // references to the scene's objects are then skipped instead of each adding a problem.
            m_pScene = pScene && pScene->args.size() == 1 ? Find(pScene->args[0]) : nullptr;
            if (!m_pScene)
                Problem(pScene ? pScene->iLine : 0, "a tooltip needs \"scene LEVEL\" naming a hidden-object level");
        }
        for (const SObjectSource& o : element.objects)
        {
            if (!element.bTooltip && !o.rect.Inside(element.iBackgroundW, element.iBackgroundH))
                Problem(o.iLine, "the box of " + o.strName + " leaves the background");
            Text(o.iLine, o.strKey);
            if (const std::string* p = o.pNode->Field("tooltip"))
                Tooltip(o.iLine, *p);
            if (o.iKind <= 3 && o.strKey == "-" && !element.bTooltip)
                Problem(o.iLine, o.strName + " is to be found but names no text");
            // Both objects sit in the same vector, so comparing their addresses compares their
            // order. Each overlapping pair is reported once, at the later object, and no object is
            // compared with itself.
            if (o.eLayer == LAYER_OBJECTS)
                for (const SObjectSource& other : element.objects)
                    if (&other < &o && other.eLayer == LAYER_OBJECTS && other.rect.Overlaps(o.rect))
                        Problem(o.iLine, o.strName + " overlaps " + other.strName + " in the objects picture");
            // A script clicks an object at its centre: no foreground picture may lie there.
            for (const SObjectSource& front : element.objects)
                if (front.eLayer == LAYER_FRONT && o.iKind <= 3 &&
                    front.rect.Overlaps({static_cast<int>(o.rect.CentreX()), static_cast<int>(o.rect.CentreY()), 1, 1}))
                    Problem(o.iLine, "the centre of " + o.strName + " lies under " + front.strName);
        }
        Walk(element.root);
        if (!element.bTooltip && element.strType == "hidden" && CountFindableObjects(element) < 12)
            Problem(0, "a hidden-object scene needs at least twelve objects to find");
        if (element.bTooltip)
        {
            // The value must be exactly "1"; a tooltip without a start directive, or with one that
            // lacks the field, is reported as well.
            const SSourceNode* pStart = element.root.Child("start");
            if (!pStart || pStart->FieldOr("hidden", "0") != "1")
                Problem(pStart ? pStart->iLine : 0, "a tooltip starts hidden: its level's stages show it");
        }
        else
        {
            TooltipsShown(element);
            // A mode that goes on to another stage ends with the stage's leave text; its own end text never shows.
            for (const SSourceNode* pStage : element.root.Children("stage"))
                for (const SSourceNode* pMode : pStage->Children("mode"))
                    if (pMode->Field("next-stage") && pMode->FieldOr("end-text", "-") != "-")
                        Problem(pMode->iLine, "a mode that goes on to another stage never shows its end text");
        }
    }

private:
    void Problem(int iLine, const std::string& strWhat) { m_pProblems->push_back(Where(m_strFile, iLine) + strWhat); }

    // Searches the levels only; a tooltip's name is not found here.
    const SLevelSource* Find(const std::string& strLevel) const
    {
        const int i = m_game.LevelIndex(strLevel);
        return i < 0 ? nullptr : &m_game.levels[i];
    }

    // Only "-" means no text. An empty key is looked up like any other.
    void Text(int iLine, const std::string& strKey)
    {
        if (strKey != "-" && !m_names.strings.count(strKey))
            Problem(iLine, "no text has the key " + strKey);
    }

    void Sound(int iLine, const std::string& strSound)
    {
        if (strSound != "-" && !m_names.sounds.count(strSound))
            Problem(iLine, "no sound is named " + strSound);
    }

    void Tooltip(int iLine, const std::string& strTooltip)
    {
        if (strTooltip != "-" && !m_tooltips.count(strTooltip))
            Problem(iLine, "no tooltip is named " + strTooltip);
    }

    void Level(int iLine, const std::string& strLevel)
    {
        // "end" and "-" are accepted without a lookup, as they stand in place of a level's name.
        if (strLevel != "end" && strLevel != "-" && !Find(strLevel))
            Problem(iLine, "no level is named " + strLevel);
    }

    // An object of the scene, or with "@" one of the tooltip itself.
    void Object(int iLine, const std::string& strObject, bool bOwn)
    {
        if (strObject.empty() || strObject == "-")
            return;
        const bool bAt = strObject[0] == '@';
        // bOwn or a leading '@' selects the element itself, otherwise the scene is searched. For a
        // level both pointers are the same, so the '@' makes a difference only in a tooltip.
        const SLevelSource* pIn = bOwn || bAt ? m_pOwn : m_pScene;
        const std::string strName = bAt ? strObject.substr(1) : strObject;
        if (pIn && !pIn->FindObject(strName))
            Problem(iLine, "no object is named " + strName + " in " + pIn->strName + ".txt");
    }

    void Objects(int iLine, const std::string& strList, bool bOwn)
    {
        for (const std::string& strObject : SplitList(strList))
            Object(iLine, strObject, bOwn);
    }

    // The tooltips a level shows are its own, and it hides them again before it ends: the stages' entry actions
    // and the tooltip actions of the modes that go on to another mode, in stage order.
    void TooltipsShown(const SLevelSource& level)
    {
        // The tooltips visible at the current point of the walk through the stages; whatever is
        // left at the end was never hidden.
        std::set<std::string> shown;
        auto act = [&](int iLine, const std::vector<std::string>& hide, const std::vector<std::string>& show)
        {
            // Hiding comes before showing, so a tooltip named in both lists of one action ends up
            // shown. Hiding one that isn't shown has no effect.
            for (const std::string& t : hide)
                shown.erase(t);
            for (const std::string& t : show)
            {
                const SLevelSource* pTooltip = nullptr;
                for (const SLevelSource& tooltip : m_game.tooltips)
                    pTooltip = tooltip.strName == t ? &tooltip : pTooltip;
                const SSourceNode* pScene = pTooltip ? pTooltip->root.Child("scene") : nullptr;
                // The tooltip's scene must consist of exactly this level's name. An unknown
                // tooltip is passed over here because Walk, which Element runs earlier, has
                // already reported it.
                if (pTooltip && (!pScene || pScene->args != std::vector<std::string>{level.strName}))
                    Problem(iLine, "the tooltip " + t + " belongs to another level");
                shown.insert(t);
            }
        };
        auto words = [](const std::vector<const SSourceNode*>& nodes)
        {
            std::vector<std::string> out;
            for (const SSourceNode* p : nodes)
                out.insert(out.end(), p->args.begin(), p->args.end());
            return out;
        };
        int iLast = 0;
        for (const SSourceNode* pStage : level.root.Children("stage"))
        {
            act(pStage->iLine, words(pStage->Children("hide-tooltip")), words(pStage->Children("show-tooltip")));
            const auto modes = pStage->Children("mode");
            // The last mode is left out because no mode follows it: with three modes only 0 and 1
            // are taken. Writing m + 1 on the left also keeps the unsigned size from wrapping when
            // a stage has no modes.
            for (size_t m = 0; m + 1 < modes.size(); ++m)
            {
                std::vector<std::string> hide, show;
                // ParseList turns "-" and an absent field into an empty list, so neither is taken
                // for a tooltip's name.
                ParseList(modes[m]->FieldOr("hide-tooltips", ""), &hide);
                ParseList(modes[m]->FieldOr("show-tooltips", ""), &show);
                if (!modes[m]->Field("next-stage") && !modes[m]->Field("next-level"))
                    act(modes[m]->iLine, hide, show);
            }
            iLast = pStage->iLine;
        }
        for (const std::string& t : shown)
            Problem(iLast, "the level ends with the tooltip " + t + " shown");
    }

    // Chooses the check by the name of the field and the word of the directive, not by the
    // enclosing block, and then descends. A new field or directive that refers to something is
    // checked only if its name fits one of these tests.
    void Walk(const SSourceNode& node)
    {
        const bool bTooltip = m_pOwn && m_pOwn->bTooltip;
        for (const SSourceNode& c : node.children)
        {
            // The tests form one chain, so each value is checked against one table at most. In a
            // "sounds" directive every field but ghost-burst that no earlier test claims is taken
            // as a sound.
            for (const auto& [strField, strValue] : c.fields)
            {
                if (strField == "text" || EndsWith(strField, "-text") || strField == "question" ||
                    strField == "popup" || strField == "page")
                    Text(c.iLine, strValue);
                else if (strField == "sound" || EndsWith(strField, "-sound") ||
                         (c.strWord == "sounds" && strField != "ghost-burst"))
                    Sound(c.iLine, strValue);
                else if (strField == "level" || strField == "next-level")
                    Level(c.iLine, strValue);
                else if (strField == "tooltip" || EndsWith(strField, "-tooltips"))
                    for (const std::string& strTooltip : SplitList(strValue))
                        Tooltip(c.iLine, strTooltip);
                else if (strField == "objects" || strField == "show" || strField == "hide" || strField == "activate" ||
                         strField == "deactivate" || strField == "accepts" || strField == "scene" ||
                         strField == "example")
                    Objects(c.iLine, strValue, false);
                else if (strField == "zones")
                    Objects(c.iLine, strValue, true);
            }
            // The tests on arguments are separate from those on fields, so one directive can have
            // both its fields and its arguments checked.
            const std::string& w = c.strWord;
            if (w == "show" || w == "hide" || w == "activate" || w == "deactivate" || w == "trigger" || w == "link" ||
                w == "overlay" || w == "arrow" || w == "target" || w == "frame-part" || w == "area-part")
                for (const std::string& arg : c.args)
                    Object(c.iLine, arg, false);
            // These two words name the tooltip's own objects, hence the true; in a level or in
            // game.txt their arguments are not checked.
            if (bTooltip && (w == "slot" || w == "use"))
                for (const std::string& arg : c.args)
                    Object(c.iLine, arg, true);
            // The text key is the last argument, whatever stands before it. With no arguments an
            // empty key is passed on, which Text does not excuse as it does "-".
            if (w == "objective" || w == "entry-text" || w == "leave-text" || w == "timeout-text" || w == "tutorial" ||
                w == "item")
                Text(c.iLine, c.args.empty() ? "" : c.args.back());
            if (w == "sound" || w == "timeout-sound" || w == "hint-sound" || w == "star-sound")
                for (const std::string& arg : c.args)
                    Sound(c.iLine, arg);
            if (w == "show-tooltip" || w == "hide-tooltip")
                for (const std::string& arg : c.args)
                    Tooltip(c.iLine, arg);
            Walk(c);
        }
    }

    const SGameSource& m_game;
    const SSourceNames& m_names;
    std::vector<std::string>* m_pProblems;
    // Names of all the tooltips, filled by the constructor and only read afterwards.
    std::set<std::string> m_tooltips;
    // The element being checked, null while game.txt is walked.
    const SLevelSource* m_pOwn = nullptr;
    // The level whose objects plain names refer to: the element itself for a level, its scene for
    // a tooltip, null when there is none.
    const SLevelSource* m_pScene = nullptr;
    std::string m_strFile;
};
} // namespace

// Problems are appended and the list is not cleared, so it can gather those of several checks.
// Game.txt comes first, then the levels and the tooltips in listed order; a problem doesn't stop
// the checks that follow.
void CheckGameSource(const SGameSource& game, const SSourceNames& names, std::vector<std::string>* pProblems)
{
    CChecker checker(game, names, pProblems);
    checker.Game();
    for (const SLevelSource& level : game.levels)
        checker.Element(level);
    for (const SLevelSource& tooltip : game.tooltips)
        checker.Element(tooltip);
}
