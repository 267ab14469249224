// CPictureQueue: PNG pack entries read on the loading thread, decoded by workers, handed over in order.
#include "engine/render/PictureQueue.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/PackerFile.h"
#include "engine/core/Result.h"
#include "engine/core/SharedInfos.h"
#include "engine/render/3DTexture.h"
#include "engine/render/3DTextureRaw.h"
#include "platform/win32/Seams.h"
#include "platform/win32/Threads.h"

namespace
{
CPictureQueue* g_pActive = nullptr;
} // namespace

struct CPictureQueue::SJob
{
    C3DTexture* pTexture = nullptr; // null once the texture let go of the job
    std::vector<BYTE> abData;
    WCHAR szName[MAX_PATH] = {};
    C3DTextureRaw* pRaw;
    HRESULT hrDecode = RESULT_FAILED;
    bool bDecoded = false;

    explicit SJob(C3DTextureRaw* pPicture) : pRaw(pPicture) {}
    ~SJob()
    {
        if (pRaw)
            pRaw->Release();
        delete pRaw;
    }
};

CPictureQueue::CPictureQueue(SSharedInfos* pSharedInfos) : m_pSharedInfos(pSharedInfos)
{
    // The loading thread reads the pack and uploads; the others decode. A few suffice for a start's pictures, and
    // no more than the processors this process may run on.
    const unsigned uCores = LayerUsableProcessors();
    const unsigned uWorkers = std::min(4u, uCores > 1 ? uCores - 1 : 1u);
    // Under a process or thread limit a worker may not start: the ones that did decode, or with none the loading
    // thread does (Defer then declines every picture).
    std::string strWhy;
    for (unsigned i = 0; i < uWorkers && strWhy.empty(); ++i)
    {
        try
        {
            m_workers.emplace_back(&CPictureQueue::Work, this);
        }
        catch (const std::system_error& e)
        {
            strWhy = e.what();
        }
    }
    if (!strWhy.empty())
        WriteLog(m_pSharedInfos->m_szLogPath, 1,
                 u"# CPictureQueue: %u of %u decoding threads could not start (%S): the pictures are decoded %s\n",
                 uWorkers - static_cast<unsigned>(m_workers.size()), uWorkers, strWhy.c_str(),
                 m_workers.empty() ? u"on the loading thread" : u"by the threads that started");
    if (!g_pActive)
        g_pActive = this;
}

CPictureQueue::~CPictureQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bEnd = true;
        m_toDecode.clear();
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    for (const std::shared_ptr<SJob>& pJob : m_inOrder)
        if (pJob->pTexture)
            pJob->pTexture->m_pPendingQueue = nullptr;
    if (g_pActive == this)
        g_pActive = nullptr;
}

CPictureQueue* CPictureQueue::Active()
{
    return g_pActive;
}

void CPictureQueue::Work()
{
    for (;;)
    {
        std::shared_ptr<SJob> pJob;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bEnd || !m_toDecode.empty(); });
            if (m_bEnd)
                return;
            pJob = m_toDecode.front();
            m_toDecode.pop_front();
        }
        // The decoder reads only the job's bytes and the device's limits, which stay as they are during a load.
        const HRESULT hr = pJob->pRaw->DecodeBytes(pJob->abData.data(), (DWORD)pJob->abData.size(), pJob->szName);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pJob->hrDecode = hr;
            pJob->bDecoded = true;
        }
        m_decoded.notify_all();
    }
}

bool CPictureQueue::Defer(C3DTexture* pTexture, SPackerFile* pPacker)
{
    if (m_workers.empty() || !pTexture || !pPacker || !pPacker->pFile ||
        !C3DTextureRaw::IsPngName(pPacker->szEntryName))
        return false;
    // Pictures decoded meanwhile go to their textures first.
    HandOver(false);
    C3DTextureRaw* pRaw = new (std::nothrow) C3DTextureRaw(m_pSharedInfos);
    if (!pRaw)
        return false;
    auto pJob = std::make_shared<SJob>(pRaw);
    const DWORD dwSize = GetPackerBytesLeft(pPacker);
    const long lStart = std::ftell(pPacker->pFile);
    pJob->abData.resize(dwSize);
    size_t n = 0;
    for (; n + 1 < MAX_PATH && pPacker->szEntryName[n]; ++n)
        pJob->szName[n] = pPacker->szEntryName[n];
    pJob->szName[n] = 0;
    WORD wWidth = 0, wHeight = 0;
    BYTE byDepth = 0;
    // What the loaded texture holds at once: its name (textures are shared by name), size and depth.
    if (lStart < 0 || std::fread(pJob->abData.data(), 1, dwSize, pPacker->pFile) != dwSize ||
        !C3DTextureRaw::PredictPng(m_pSharedInfos, pJob->abData.data(), dwSize, &wWidth, &wHeight, &byDepth) ||
        pTexture->Release() < 0 ||
        pTexture->C3DTexture::CreateFromPixels(wWidth, wHeight, byDepth, nullptr, pJob->szName) < 0)
    {
        // The caller decodes from where the entry's data began.
        if (lStart >= 0)
            std::fseek(pPacker->pFile, lStart, SEEK_SET);
        return false;
    }
    LayerNoteDecodedPicture("pack", pJob->szName);
    pTexture->m_wWidth = wWidth;
    pTexture->m_wHeight = wHeight;
    pTexture->m_byDepth = byDepth;
    pJob->pTexture = pTexture;
    pTexture->m_pPendingQueue = this;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_toDecode.push_back(pJob);
        m_inOrder.push_back(pJob);
    }
    m_wake.notify_one();
    return true;
}

void CPictureQueue::HandOver(bool bWait)
{
    for (;;)
    {
        std::shared_ptr<SJob> pJob;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_inOrder.empty())
                break;
            if (bWait)
                m_decoded.wait(lock, [this] { return m_inOrder.front()->bDecoded; });
            else if (!m_inOrder.front()->bDecoded)
                break;
            pJob = m_inOrder.front();
            m_inOrder.pop_front();
        }
        C3DTexture* pTexture = pJob->pTexture;
        if (!pTexture)
            continue;
        pTexture->m_pPendingQueue = nullptr;
        if (pJob->hrDecode >= 0)
        {
            // The texture takes the picture to the device at its first use.
            pTexture->KeepPicture(pJob->pRaw, pJob->szName);
            pJob->pRaw = nullptr;
            continue;
        }
        pTexture->Release();
        if (m_hrResult >= 0)
        {
            WriteLog(m_pSharedInfos->m_szLogPath, 1, u"# C3DTexture::LoadTextureFromPacker failed! (\"%s\")\n",
                     pJob->szName);
            m_hrResult = RESULT_FAILED;
        }
    }
}

HRESULT CPictureQueue::FinishAll()
{
    HandOver(true);
    return m_hrResult;
}

void CPictureQueue::Forget(C3DTexture* pTexture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const std::shared_ptr<SJob>& pJob : m_inOrder)
        if (pJob->pTexture == pTexture)
            pJob->pTexture = nullptr;
    pTexture->m_pPendingQueue = nullptr;
}
