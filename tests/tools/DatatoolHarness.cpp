// What the datatool tests share: the process run, the test's folder and the file helpers.
#include "tools/DatatoolHarness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/datatool/Verbs.h"

namespace fs = std::filesystem;

namespace datatooltest
{
// A quote inside s closes the quoted part, adds an escaped quote and opens a new part: it's
// becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadAll(const fs::path& path)
{
    // When the file cannot be opened the iterators meet at once, so a missing file and an empty
    // one both give "".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(const fs::path& path, const std::string& data)
{
    // The error is not looked at here: without the folder the open below fails, and the result
    // reports that.
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary);
    out.write(data.data(), std::streamsize(data.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream's
    // state.
    out.close();
    return bool(out);
}

bool WriteAll(const fs::path& path, const std::vector<uint8_t>& data)
{
    return WriteAll(path, std::string(data.begin(), data.end()));
}

SRun RunDatatool(const fs::path& folder, const std::vector<std::string>& args, const std::string& strEnv)
{
    // strEnv goes in unquoted, so that the shell sees assignments; a caller quotes the values
    // itself, as the audio test does with its path.
    std::string cmd = strEnv + " " + Quote(std::string(BRANNOC_BINARY_DIR) + "/tools/datatool");
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    // Each run in a folder overwrites these two files, so two runs must not share a folder at the
    // same time.
    const fs::path out = folder / "stdout", err = folder / "stderr";
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadAll(out), ReadAll(err)};
}

SRun RunDatatoolHere(const fs::path&, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"datatool"};
    words.insert(words.end(), args.begin(), args.end());
    // Pointers are taken only once words is complete, as a growing vector would move its strings.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // The closing null of an argv, left out of the count passed below.
    argv.push_back(nullptr);
    // Nameless files: a run after another truncates nothing that the file system would then flush.
    FILE* pOut = std::tmpfile();
    FILE* pErr = std::tmpfile();
    if (!pOut || !pErr)
    {
        ADD_FAILURE() << "cannot make temporary files";
        return {-1, "", ""};
    }
    // Text already buffered would otherwise land in the temporary files.
    std::fflush(stdout);
    std::fflush(stderr);
    const int fdOut = dup(STDOUT_FILENO), fdErr = dup(STDERR_FILENO);
    dup2(fileno(pOut), STDOUT_FILENO);
    dup2(fileno(pErr), STDERR_FILENO);
    const int iStatus = ::RunDatatool(int(argv.size() - 1), argv.data());
    // Must come before the streams are put back, or the verbs' buffered output would miss the
    // capture.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(fdOut, STDOUT_FILENO);
    dup2(fdErr, STDERR_FILENO);
    // Without this each call would leave two descriptors open.
    close(fdOut);
    close(fdErr);
    // The redirected stream shares its file position with pFile, which therefore stands at the end
    // and is rewound first. Closing the file also deletes it.
    const auto Take = [](FILE* pFile)
    {
        std::string s;
        std::rewind(pFile);
        char sz[4096];
        for (size_t n; (n = std::fread(sz, 1, sizeof(sz), pFile)) > 0;)
            s.append(sz, n);
        std::fclose(pFile);
        return s;
    };
    const std::string strOut = Take(pOut);
    return {iStatus, strOut, Take(pErr)};
}

void CDatatoolTest::SetUp()
{
    const testing::TestInfo* pInfo = testing::UnitTest::GetInstance()->current_test_info();
    std::string strName = std::string("datatool_") + pInfo->test_suite_name() + "_" + pInfo->name();
    // Names of parameterised tests contain slashes, which would make nested folders.
    for (char& c : strName)
        if (c == '/')
            c = '_';
    // The process id keeps runs of the same test from other builds apart.
    m_dir = fs::path(testing::TempDir()) / (strName + "_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
}

void CDatatoolTest::TearDown()
{
    // With an error code a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(m_dir, ec);
}

std::string CDatatoolTest::Write(const std::string& strName, const std::string& data)
{
    const std::string strPath = P(strName);
    EXPECT_TRUE(WriteAll(strPath, data)) << strPath;
    return strPath;
}

std::string CDatatoolTest::Write(const std::string& strName, const std::vector<uint8_t>& data)
{
    return Write(strName, std::string(data.begin(), data.end()));
}
} // namespace datatooltest
