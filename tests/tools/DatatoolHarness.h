// What the datatool tests share: datatool run as a process, its exit status and outputs kept in a record, a
// folder of the test's own for the files, and the helpers that write and read them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace datatooltest
{
// One run of datatool: its exit status (-1 when it did not exit) and what it wrote to each stream.
struct SRun
{
    int iStatus;
    std::string strOut;
    std::string strErr;
};

// s in single quotes, as one word of a shell command.
std::string Quote(const std::string& s);
// The whole file ("" when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);
// Writes the whole file, making its folder first; false when it cannot be written.
bool WriteAll(const std::filesystem::path& path, const std::string& data);
bool WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& data);

// Little-endian bytes of a file, field by field, written as another program would write them.
struct SBytes
{
    std::string s;
    SBytes& U8(uint32_t v)
    {
        s += char(v & 0xFF);
        return *this;
    }
    SBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
    SBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
    SBytes& F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    SBytes& Zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    // A narrow text in a zero-filled field of nField bytes.
    SBytes& Name(const std::string& name, size_t nField)
    {
        s += name;
        return Zeros(nField - name.size());
    }
    // A UTF-16 text in a zero-filled field of nField units, each unit inverted when scrambled.
    SBytes& Units(const std::u16string& text, size_t nField, bool bScrambled = false)
    {
        for (size_t i = 0; i < nField; ++i)
            U16(i < text.size() ? (bScrambled ? uint16_t(~text[i]) : text[i]) : 0);
        return *this;
    }
    // A text record of a scene file: string index, repeat, second value, done.
    SBytes& Text(int32_t index) { return U32(uint32_t(index)).U8(0).U32(0).U8(0); }
    // A play time of a profile: frames, minutes, hours.
    SBytes& Time(float f, uint32_t minutes, uint32_t hours) { return F32(f).U8(minutes).U8(hours); }
};

// Runs datatool with the arguments, after the environment assignments of strEnv ("NAME=value ..."); its
// standard output and error go through files "stdout" and "stderr" of the folder.
SRun RunDatatool(const std::filesystem::path& folder, const std::vector<std::string>& args,
                 const std::string& strEnv = "");

// Runs datatool's verbs in this process, without starting one (for tests that run it on many files); its standard
// output and error go through temporary files.
SRun RunDatatoolHere(const std::filesystem::path& folder, const std::vector<std::string>& args);

// A test with an empty folder of its own under the test temporary folder, removed when the test ends (ctest runs
// the tests of one file at the same time, each in a process of its own).
class CDatatoolTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Path of a file of the folder.
    std::string P(const std::string& strName) const { return (m_dir / strName).string(); }
    // Writes a file of the folder and returns its path.
    std::string Write(const std::string& strName, const std::string& data);
    std::string Write(const std::string& strName, const std::vector<uint8_t>& data);
    SRun Run(const std::vector<std::string>& args, const std::string& strEnv = "") const
    {
        return RunDatatool(m_dir, args, strEnv);
    }
    SRun RunHere(const std::vector<std::string>& args) const { return RunDatatoolHere(m_dir, args); }

    std::filesystem::path m_dir;
};
} // namespace datatooltest
