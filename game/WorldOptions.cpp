// CHiddenObjectsWorld: the options file, "prefetch.params", the user data folder and the volumes.
#include <cmath>
#include <cstring>

#include "engine/core/FileStream.h"
#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/core/Text.h"
#include "engine/core/TimerFactor.h"
#include "engine/services/BrightnessManager.h"
#include "engine/services/MusicManager.h"
#include "engine/services/SoundsManager.h"
#include "engine/services/StringsManager.h"
#include "frontend/Menus.h"
#include "game/GameData.h"
#include "game/HiddenObjectsWorld.h"
#include "game/OptionsFile.h"
#include "platform/win32/Kernel.h"

namespace
{
const WCHAR* const kCollectionFolder = u"Kivlander";
const WCHAR* const kOptionsFile = u"options.sav";

// A folder's mode as its octal digits read in decimal (0777 gives 777), for the log.
unsigned OctalDigits(mode_t mode)
{
    return ((mode >> 9) & 7) * 1000 + ((mode >> 6) & 7) * 100 + ((mode >> 3) & 7) * 10 + (mode & 7);
}

FLOAT ClampVolume(FLOAT f)
{
    // Also a NaN from a damaged file becomes 0.
    if (!(f >= 0.0f))
        return 0.0f;
    return f > 1.0f ? 1.0f : f;
}
} // namespace

HRESULT CHiddenObjectsWorld::GetUserFilePath(const WCHAR* pszFileName, BYTE bWriting, WCHAR* pszOut)
{
    WCHAR szAppData[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(u"APPDATA", szAppData, MAX_PATH);
    WCHAR szFolder[MAX_PATH], szCollection[MAX_PATH], szApplication[MAX_PATH], szPath[MAX_PATH];
    const bool bNamed =
        n != 0 && n < MAX_PATH && FormatString(szFolder, MAX_PATH, u"%s/", szAppData) >= 0 &&
        FormatString(szCollection, MAX_PATH, u"%s%s/", szFolder, kCollectionFolder) >= 0 &&
        FormatString(szApplication, MAX_PATH, u"%s%s/%s/", szFolder, kCollectionFolder, m_szAppName) >= 0 &&
        FormatString(szPath, MAX_PATH, u"%s%s/%s/%s.v2.%s", szFolder, kCollectionFolder, m_szAppName, m_szAppName,
                     pszFileName) >= 0;
    CopyString(m_szUserFolder, MAX_PATH, bNamed ? szApplication : u"APPDATA");
    if (m_fdUserFolder >= 0)
        _close(m_fdUserFolder);
    m_fdUserFolder = -1;
    // Both folders are made when missing and used only as the player's own, closed to others: another user who
    // could enter them could put links where the game's files go. Each is taken through the folder held open above
    // it, and the files go into the last one through its descriptor: whatever takes the folders' names meanwhile
    // (another user who may write in the user data folder could rename them), what was checked is what is used.
    const WCHAR* pszFailed = bNamed ? nullptr : u"APPDATA";
    DWORD dwError = bNamed ? ERROR_SUCCESS : ERROR_ENVVAR_NOT_FOUND;
    SOwnFolder collection, application;
    const int fdUserData = bNamed ? LayerOpenFolder(szAppData) : -1;
    if (bNamed && fdUserData < 0)
        pszFailed = szCollection;
    else if (bNamed)
    {
        NoteFolderOthersCanChange(fdUserData, szAppData);
        if (!LayerTakeOwnFolderAt(fdUserData, kCollectionFolder, OWN_FOLDER_MAKE | OWN_FOLDER_KEEP_OPEN, &collection))
            pszFailed = szCollection;
        else if (!LayerTakeOwnFolderAt(collection.fd, m_szAppName, OWN_FOLDER_MAKE | OWN_FOLDER_KEEP_OPEN,
                                       &application))
            pszFailed = szApplication;
    }
    if (pszFailed && bNamed)
        dwError = GetLastError();
    if (fdUserData >= 0)
        _close(fdUserData);
    if (collection.fd >= 0)
        _close(collection.fd);
    if (pszFailed)
    {
        m_dwUserFolderError = dwError;
        // Without the folder no option or save is ever written: the log says so, once.
        if (!m_bUserFolderFailed)
            WriteLog(m_pSharedInfos->m_szLogPath, 1,
                     u"# CHiddenObjectsWorld::GetUserFilePath failed! the user data folder \"%s\" cannot be made or "
                     u"used (error %u): options and saves are not written\n",
                     pszFailed, static_cast<unsigned>(m_dwUserFolderError));
        m_bUserFolderFailed = 1;
        return RESULT_FAILED;
    }
    m_fdUserFolder = application.fd;
    CopyString(pszOut, MAX_PATH, szPath);
    if (!bWriting)
    {
        // The name of older versions moves to the new one; it never replaces an existing file.
        WCHAR szOlder[MAX_PATH];
        if (FormatString(szOlder, MAX_PATH, u"%s.%s", m_szAppName, pszFileName) >= 0)
            LayerMoveInFolder(m_fdUserFolder, szOlder, UserFileName(pszOut), 0);
    }
    return RESULT_OK;
}

const WCHAR* CHiddenObjectsWorld::UserFileName(const WCHAR* pszPath)
{
    const WCHAR* pszName = pszPath;
    for (const WCHAR* p = pszPath; *p; ++p)
    {
        if (*p == u'/')
            pszName = p + 1;
    }
    return pszName;
}

void CHiddenObjectsWorld::NoteFolderOthersCanChange(int fdUserData, const WCHAR* pszUserData)
{
    SFolderOthersCanChange found;
    if (m_bOthersCanChangeTold || !LayerFindFolderOthersCanChange(fdUserData, &found))
        return;
    const WCHAR* pszFolder = found.szPath[0] ? found.szPath : pszUserData;
    if (!m_bOthersCanChangeLogged)
        WriteLog(m_pSharedInfos->m_szLogPath, 1,
                 found.bOtherOwner ? u"# CHiddenObjectsWorld: other users can change the folder \"%s\", which holds "
                                     u"the saves: it belongs to the user %u\n"
                                   : u"# CHiddenObjectsWorld: other users can change the folder \"%s\", which holds "
                                     u"the saves: others may write in it (mode %04u)\n",
                 pszFolder, found.bOtherOwner ? static_cast<unsigned>(found.uidOwner) : OctalDigits(found.mode));
    m_bOthersCanChangeLogged = 1;
    // The options are read before the menus are made; the player hears of it at the first look after that.
    if (!m_pMenus)
        return;
    m_bOthersCanChangeTold = 1;
    m_pMenus->TellFolderOthersCanChange(pszFolder, found.bOtherOwner ? 1 : 0);
    // The time the message stood on the screen is no play time.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
}

HRESULT CHiddenObjectsWorld::WriteUserFile(const WCHAR* pszPath, const std::function<bool(CStream*)>& write)
{
    // Written beside the target first, then put in its place in one step once it is on the disk: a failed write,
    // a crash or a power cut leaves the old file or the whole new one. The temporary file is made new under a name
    // of this writer's own (another game of the player's may be saving the same file), and nothing standing at a
    // name (a link, say) is ever written through.
    const WCHAR* pszName = UserFileName(pszPath);
    WCHAR szTemporary[MAX_PATH];
    if (!LayerNameTemporaryFile(m_fdUserFolder, pszName, szTemporary, MAX_PATH))
    {
        m_dwSaveError = GetLastError();
        return RESULT_FAILED;
    }
    CFileStream stream(STREAM_WRITE, szTemporary, m_fdUserFolder);
    if (stream.Open() < 0)
    {
        m_dwSaveError = GetLastError();
        return RESULT_FAILED;
    }
    const bool bWritten = write(&stream);
    const bool bClosed = stream.Close() >= 0;
    DWORD dwError = ERROR_SUCCESS;
    if (!bWritten || !bClosed)
        _get_doserrno(&dwError);
    else if (!LayerMoveInFolder(m_fdUserFolder, szTemporary, pszName,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        dwError = GetLastError();
    else
        return RESULT_OK;
    m_dwSaveError = dwError;
    LayerDeleteInFolder(m_fdUserFolder, szTemporary);
    return RESULT_FAILED;
}

void CHiddenObjectsWorld::LogUnopenedUserFile(const WCHAR* pszPath, DWORD dwError) const
{
    if (dwError == ERROR_FILE_NOT_FOUND)
        return;
    if (dwError == ERROR_CANT_ACCESS_FILE)
        WriteLog(m_pSharedInfos->m_szLogPath, 1,
                 u"# CHiddenObjectsWorld: \"%s\" is not read: it is not a regular file (a link, say)\n", pszPath);
    else
        WriteLog(m_pSharedInfos->m_szLogPath, 1, u"# CHiddenObjectsWorld: \"%s\" cannot be opened (error %u)\n",
                 pszPath, static_cast<unsigned>(dwError));
}

void CHiddenObjectsWorld::NoteSaveFailure()
{
    ++m_dwFailedSaves;
    WriteLog(m_pSharedInfos->m_szLogPath, 1, u"# CHiddenObjectsWorld: a save into \"%s\" failed (error %u)\n",
             m_szUserFolder, static_cast<unsigned>(m_dwSaveError));
    // The player hears of it once during the play (the unload's saves tell it again at the quit); the game goes on.
    if (m_bUnloading || m_bSaveFailureTold || !m_pMenus)
        return;
    m_bSaveFailureTold = 1;
    m_pMenus->TellSaveFailure(m_szUserFolder, m_dwSaveError, 0);
    // The time the message stood on the screen is no play time.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
}

HRESULT CHiddenObjectsWorld::LoadOptions(const WCHAR* pszAppName)
{
    SGameData* d = GameData();
    SetInfo(GAME_INFO_FLAGS, u"Kivlander", pszAppName, u"Data_full_Win32\\", 0);
    if (!d)
        return RESULT_FAILED;
    LoadPrefetchParams();
    FormatString(d->m_szRawPrefix, GAME_PATH_UNITS, u"_raw.%s.%s/", u"full", u"Win32");

    HRESULT hr = RESULT_FAILED;
    WCHAR szPath[MAX_PATH];
    if (GetUserFilePath(kOptionsFile, 0, szPath) >= 0)
    {
        CFileStream stream(STREAM_READ, UserFileName(szPath), m_fdUserFolder);
        if (stream.Open() < 0)
            LogUnopenedUserFile(szPath, GetLastError());
        else
        {
            SOptionsFields f = {};
            const DWORD nRead = ReadOptionsFields(&stream, &f);
            // Each field is kept as it comes; a damaged file keeps what was read before the damage.
            if (nRead >= 3)
                m_pSharedInfos->m_bFullscreen = f.bFullscreen;
            if (nRead >= 4)
                m_iOptionsLanguage =
                    f.iLanguage < 0 ? 0 : (f.iLanguage > LANGUAGE_COUNT - 1 ? LANGUAGE_COUNT - 1 : f.iLanguage);
            if (nRead >= 5)
                d->m_byProfile = f.byProfile;
            if (nRead >= 6)
                m_fMusicVolume = ClampVolume(f.fMusicVolume);
            if (nRead >= 7)
                m_fSoundVolume = ClampVolume(f.fSoundVolume);
            if (nRead >= 8)
                m_wBrightness = f.byBrightness;
            if (nRead >= 9)
                std::memcpy(d->m_szProfileNames, f.szProfileNames, sizeof(d->m_szProfileNames));
            if (nRead >= 10)
                d->m_bAccount = f.bAccount;
            if (nRead >= 11)
                CopyString(d->m_szLogin, LOGIN_UNITS, f.szLogin);
            if (nRead >= 12)
                CopyString(d->m_szPassword, PASSWORD_UNITS, f.szPassword);
            if (nRead >= 13)
                CopyString(d->m_szEmail, EMAIL_UNITS, f.szEmail);
            // A damaged or edited account never reaches the score requests: what breaks the entry pages' rules
            // is cleared, and the account with it.
            ClearInvalidAccountFields(d);
            hr = nRead == OPTIONS_FIELD_COUNT ? RESULT_OK : RESULT_FAILED;
            stream.Close();
            // A file that breaks off is kept as it was before the quit's save takes its place.
            if (hr < 0)
            {
                WCHAR szCopy[MAX_PATH];
                const bool bKept = KeepDamagedCopy(szPath, szCopy);
                WriteLog(m_pSharedInfos->m_szLogPath, 1,
                         bKept ? u"# CHiddenObjectsWorld::LoadOptions: the options file \"%s\" cannot be read from its "
                                 u"field %u (%S) on: a copy is kept as \"%s\", and the options it does not give keep "
                                 u"their defaults\n"
                               : u"# CHiddenObjectsWorld::LoadOptions: the options file \"%s\" cannot be read from its "
                                 u"field %u (%S) on, and no copy of it could be kept; the options it does not give "
                                 u"keep their defaults\n",
                         szPath, static_cast<unsigned>(nRead + 1), kOptionsFieldNames[nRead + 1], szCopy);
            }
        }
    }
    // Slots 0 to 2 exist; any other stored profile (3 included) selects the first.
    if (d->m_byProfile >= PROFILE_SLOT_COUNT)
        d->m_byProfile = 0;
    return hr;
}

HRESULT CHiddenObjectsWorld::SaveOptions()
{
    WCHAR szPath[MAX_PATH];
    if (!GameData())
        return RESULT_FAILED;
    // A world without its managers (a start that failed before its options were read) has nothing to save, and
    // looks for no folder either.
    if (!m_pStringsManager || !m_pBrightnessManager || (m_pAudioEngine && (!m_pMusicManager || !m_pSoundsManager)))
        return RESULT_FAILED;
    if (GetUserFilePath(kOptionsFile, 1, szPath) < 0)
    {
        m_dwSaveError = m_dwUserFolderError;
        NoteSaveFailure();
        return RESULT_FAILED;
    }
    CHiddenObjectsWorld* pWorld = this;
    const HRESULT hr = WriteUserFile(szPath,
                                     [pWorld](CStream* pStream)
                                     {
                                         SGameData* d = pWorld->GameData();
                                         SOptionsFields f = {};
                                         f.bFullscreen = pWorld->m_pSharedInfos->m_bFullscreen;
                                         f.iLanguage = pWorld->m_pStringsManager->m_iLanguage;
                                         f.byProfile = d->m_byProfile;
                                         const bool bAudio = pWorld->m_pAudioEngine != nullptr;
                                         f.fMusicVolume = bAudio ? pWorld->m_pMusicManager->m_fMusicVolume : 1.0f;
                                         f.fSoundVolume = bAudio ? pWorld->m_pSoundsManager->m_fSoundsVolume : 1.0f;
                                         f.byBrightness =
                                             static_cast<BYTE>(pWorld->m_pBrightnessManager->m_wBrightness & 0xFF);
                                         std::memcpy(f.szProfileNames, d->m_szProfileNames, sizeof(f.szProfileNames));
                                         f.bAccount = d->m_bAccount;
                                         CopyString(f.szLogin, LOGIN_UNITS, d->m_szLogin);
                                         CopyString(f.szPassword, PASSWORD_UNITS, d->m_szPassword);
                                         CopyString(f.szEmail, EMAIL_UNITS, d->m_szEmail);
                                         return WriteOptionsFields(pStream, f);
                                     });
    if (hr < 0)
        NoteSaveFailure();
    return hr;
}

HRESULT CHiddenObjectsWorld::LoadPrefetchParams()
{
    SGameData* d = GameData();
    if (!d)
        return RESULT_FAILED;
    d->m_bWebScoring = 1;
    d->m_bWebLinks = 1;
    HRESULT hr = RESULT_FAILED;
    WCHAR szPath[MAX_PATH];
    if (FormatString(szPath, MAX_PATH, u"%sprefetch.params", m_pSharedInfos->m_szDataPath) >= 0)
    {
        CFileStream stream(STREAM_READ, szPath);
        if (stream.Open() >= 0)
        {
            hr = RESULT_OK;
            SPrefetchParams params = {};
            if (ReadPrefetchParams(&stream, &params))
            {
                d->m_bDeveloperMode = params.bDeveloperMode;
                d->m_bWebScoring = params.bWebScoring;
                d->m_bWebLinks = params.bWebLinks;
                m_bForceCharsetFont = params.bForceCharsetFont;
            }
            stream.Close();
        }
    }
    d->m_bShowDebugText = d->m_bDeveloperMode;
    return hr;
}

void CHiddenObjectsWorld::SetSoundsVolume(FLOAT fVolume)
{
    if (m_pAudioEngine && m_pSoundsManager)
        m_pSoundsManager->SetVolume(fVolume);
}

void CHiddenObjectsWorld::SetMusicVolume(FLOAT fVolume, BYTE bStop)
{
    if (m_pAudioEngine && m_pMusicManager)
        m_pMusicManager->SetVolume(fVolume, bStop);
}
