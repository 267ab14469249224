// The verb registry of datatool: each verbs file registers its commands with DATATOOL_VERB.
#pragma once

#include <cstdio>
#include <string>

// A verb runs with the arguments after its words and returns the exit status.
typedef int (*PFDATATOOLVERB)(int argc, char** argv);

struct SDatatoolVerb
{
    const char* pszGroup; // first word ("pack")
    const char* pszName;  // second word ("create"), or null for a one-word verb
    const char* pszUsage; // arguments, for the usage text
    PFDATATOOLVERB pfRun;
};

// Adds a verb to the table; used through DATATOOL_VERB at namespace scope.
struct CDatatoolVerbRegistrar
{
    explicit CDatatoolVerbRegistrar(const SDatatoolVerb& verb);
};

#define DATATOOL_CONCAT2(a, b) a##b
#define DATATOOL_CONCAT(a, b) DATATOOL_CONCAT2(a, b)
#define DATATOOL_VERB(group, name, usage, fn)                                                                          \
    static CDatatoolVerbRegistrar DATATOOL_CONCAT(s_verb, __LINE__)(SDatatoolVerb{group, name, usage, fn})

// Runs the verb that the words after the program's name give (argv as main has it) and returns its exit status.
int RunDatatool(int argc, char** argv);
// Writes "datatool: MESSAGE" as one line to standard error and returns 1.
int DatatoolFail(const std::string& strMessage);
// Checks the argument count of a verb; on a mismatch prints its usage line and returns false.
bool DatatoolArgs(int argc, int nMin, int nMax, const char* pszVerb, const char* pszUsage);
// Reads a whole file; false when it cannot be read.
bool DatatoolReadFile(const std::string& strPath, std::string* pData);
// Writes a whole file through a temporary file beside it, renamed over the target.
bool DatatoolWriteFile(const std::string& strPath, const void* pData, size_t nSize);
