// Threads of the program: the processors it may run on, and whether the system lets it start more threads.
#include "platform/win32/Threads.h"

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

unsigned LayerUsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

bool LayerCanStartThread()
{
    return LayerSpareThreads(1) == 1;
}

unsigned LayerSpareThreads(unsigned uWanted)
{
    // Each thread waits until every one has been tried, so that all count against the limit together.
    struct SHold
    {
        std::mutex mutex;
        std::condition_variable release;
        bool bReleased = false;
    } hold;
    auto Wait = [](void* p) -> void*
    {
        SHold* pHold = static_cast<SHold*>(p);
        std::unique_lock<std::mutex> lock(pHold->mutex);
        pHold->release.wait(lock, [pHold] { return pHold->bReleased; });
        return nullptr;
    };
    std::vector<pthread_t> threads;
    for (unsigned i = 0; i < uWanted; ++i)
    {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, Wait, &hold) != 0)
            break;
        threads.push_back(thread);
    }
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.bReleased = true;
    }
    hold.release.notify_all();
    for (pthread_t thread : threads)
        pthread_join(thread, nullptr);
    return static_cast<unsigned>(threads.size());
}

void LayerNoteThreadRefused(const char* pszWork, const char* pszInstead)
{
    static std::mutex s_mutex;
    static std::set<std::string> s_told;
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_told.insert(pszWork).second)
        std::fprintf(stderr, "threads: %s could not start a thread (a process or thread limit); %s\n", pszWork,
                     pszInstead);
}
