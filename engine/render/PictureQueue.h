// CPictureQueue: pictures of a load decoded on worker threads and handed to their textures on the loading thread,
// in the order they were asked for; each texture takes its picture to the device at its first use.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/Types.h"

class C3DTexture;
struct SPackerFile;
struct SSharedInfos;

class CPictureQueue
{
public:
    // While it lives, the world's loads of PNG pack entries go through it (one queue at a time, on the thread
    // that loads).
    explicit CPictureQueue(SSharedInfos* pSharedInfos);
    // Waits for the workers; pictures not handed over yet are dropped and their textures left empty.
    ~CPictureQueue();
    CPictureQueue(const CPictureQueue&) = delete;
    CPictureQueue& operator=(const CPictureQueue&) = delete;

    // The queue in use, or null.
    static CPictureQueue* Active();

    // Takes the pack entry's picture for the texture when it can tell the decoded picture's size and depth from
    // its header, so that the texture holds them at once (the name too); false leaves the texture and the pack
    // to the caller, which decodes it there and then.
    bool Defer(C3DTexture* pTexture, SPackerFile* pPacker);
    // Waits for every picture and hands it to its texture, which takes it to the device at its first use; the
    // first picture that failed to decode is logged, and its failure returned.
    HRESULT FinishAll();
    // A texture let go of before its picture was handed over.
    void Forget(C3DTexture* pTexture);

private:
    struct SJob;
    void Work();
    // Hands over the pictures at the queue's front that are decoded; with bWait, waits for all of them.
    void HandOver(bool bWait);

    SSharedInfos* m_pSharedInfos;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // a job to decode, or the end
    std::condition_variable m_decoded; // a job decoded
    std::deque<std::shared_ptr<SJob>> m_toDecode;
    std::deque<std::shared_ptr<SJob>> m_inOrder; // every job not handed over, in the order asked
    std::vector<std::thread> m_workers;
    bool m_bEnd = false;
    HRESULT m_hrResult = 0;
};
