// WinINet subset of the platform layer: synchronous HTTP GET of a URL and reading of its body.
#pragma once

#include "platform/win32/Types.h"

typedef struct SLayerInternet* HINTERNET;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u

// A session: the agent name and the proxy choice (access type 0 follows the system's settings, here the
// usual proxy environment variables). Null on failure.
HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                        DWORD dwFlags);
// Sends a GET of an http or https URL and waits for the reply's headers (redirects are followed, never from https
// onto http); null when the server cannot be reached, refuses, or does not answer within the time limit, and when
// an https server's certificate does not verify or does not name the host. The HTTP status is not looked at.
// lpszHeaders: extra request headers separated by CR LF, dwHeadersLength units or -1 for zero-terminated.
HINTERNET InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders, DWORD dwHeadersLength,
                           DWORD dwFlags, DWORD_PTR dwContext);
// Reads up to dwNumberOfBytesToRead bytes of the body, waiting until that many have arrived or the body ends;
// TRUE with 0 bytes at its end, FALSE when the transfer failed before any of the asked bytes arrived.
BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET hInternet);
