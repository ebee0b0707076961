#include "RecognitionPool.h"

#include <omp.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace pgk {

void runTesseractSingleThreaded() {
    // Tesseract asks for fixed team sizes (num_threads clauses), which neither
    // omp_set_num_threads nor a later OMP_THREAD_LIMIT changes: libgomp reads the
    // environment once, when it is loaded, before any code of ours runs. With no active
    // levels allowed, every parallel region of this thread runs on this thread alone.
    thread_local bool done = false;
    if (done) return;
    omp_set_max_active_levels(0);
    done = true;
}

namespace {

// Idle workers end after this long, and their engines with them.
constexpr auto kIdleWorkerLife = std::chrono::seconds(5);

struct Job {
    GreyPage page;
    std::string folder;
    std::string languages;
    enum State { Queued, Running, Done } state = Queued;
    bool ok = false;
    std::vector<Word> words;
    int waiters = 0;
};

bool samePage(const Job& j, const GreyPage& p, const std::string& folder, const std::string& languages) {
    return j.page.width == p.width && j.page.height == p.height && j.page.xdpi == p.xdpi &&
           j.page.ydpi == p.ydpi && j.page.scale == p.scale && j.languages == languages && j.folder == folder &&
           j.page.pixels.size() == p.pixels.size() &&
           std::memcmp(j.page.pixels.data(), p.pixels.data(), p.pixels.size()) == 0;
}

}  // namespace

struct RecognitionPool::Impl {
    std::mutex lock;
    std::condition_variable workReady;
    std::condition_variable jobDone;
    // Every page known: queued, being recognised or recognised and not yet taken, oldest
    // first; queued pages are taken from the front.
    std::list<std::shared_ptr<Job>> jobs;
    std::size_t workers = 0;
    std::size_t idleWorkers = 0;
    // Engines ready for work, each loaded for its folder and languages.
    struct Engine {
        std::string folder;
        std::string languages;
        std::unique_ptr<TextRecognizer> recognizer;
    };
    std::vector<Engine> idleEngines;

    std::size_t queuedCount() const {
        return static_cast<std::size_t>(
            std::count_if(jobs.begin(), jobs.end(), [](const auto& j) { return j->state == Job::Queued; }));
    }

    std::shared_ptr<Job> find(const GreyPage& p, const std::string& folder, const std::string& languages) const {
        for (const auto& j : jobs)
            if (samePage(*j, p, folder, languages)) return j;
        return nullptr;
    }

    // Pages handed ahead must not pile up: beyond a few per worker, the pages handed last
    // and not yet started are forgotten first (writing them recognises them then), then
    // pages recognised long ago and never written (a cancelled run). Pages someone waits
    // for stay.
    void trim() {
        const std::size_t limit = 2 * maxWorkers() + 2;
        for (auto it = jobs.end(); jobs.size() > limit && it != jobs.begin();) {
            --it;
            if ((*it)->state == Job::Queued && (*it)->waiters == 0) it = jobs.erase(it);
        }
        for (auto it = jobs.begin(); jobs.size() > limit && it != jobs.end();) {
            if ((*it)->state == Job::Done && (*it)->waiters == 0)
                it = jobs.erase(it);
            else
                ++it;
        }
    }

    // Called with the lock held, after a page was queued.
    void wakeWorker() {
        if (queuedCount() > idleWorkers && workers < maxWorkers()) {
            ++workers;
            std::thread([this] { work(); }).detach();
        } else {
            workReady.notify_one();
        }
    }

    std::unique_ptr<TextRecognizer> engineFor(const std::string& folder, const std::string& languages) {
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto it = idleEngines.begin(); it != idleEngines.end(); ++it) {
                if (it->folder == folder && it->languages == languages) {
                    std::unique_ptr<TextRecognizer> r = std::move(it->recognizer);
                    idleEngines.erase(it);
                    return r;
                }
            }
        }
        auto r = std::make_unique<TextRecognizer>();
        if (!r->init(folder, languages)) return nullptr;
        return r;
    }

    void giveBack(const std::string& folder, const std::string& languages, std::unique_ptr<TextRecognizer> r) {
        std::lock_guard<std::mutex> guard(lock);
        if (idleEngines.size() < maxWorkers()) idleEngines.push_back(Engine{folder, languages, std::move(r)});
    }

    void work() {
        // A name of its own per worker: any thread started under it would share it.
        static std::atomic<unsigned> counter{0};
        const std::string name = "pgk-ocr-" + std::to_string(counter.fetch_add(1) % 100000);
        pthread_setname_np(pthread_self(), name.c_str());
        runTesseractSingleThreaded();
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            auto next = std::find_if(jobs.begin(), jobs.end(), [](const auto& j) { return j->state == Job::Queued; });
            if (next == jobs.end()) {
                ++idleWorkers;
                const bool woken = workReady.wait_for(guard, kIdleWorkerLife, [this] { return queuedCount() > 0; });
                --idleWorkers;
                if (!woken) break;
                continue;
            }
            std::shared_ptr<Job> job = *next;
            job->state = Job::Running;
            guard.unlock();
            std::vector<Word> words;
            bool ok = false;
            if (std::unique_ptr<TextRecognizer> engine = engineFor(job->folder, job->languages)) {
                ok = engine->recognize(job->page, words);
                giveBack(job->folder, job->languages, std::move(engine));
            }
            guard.lock();
            job->ok = ok;
            job->words = std::move(words);
            job->state = Job::Done;
            jobDone.notify_all();
        }
        --workers;
    }
};

RecognitionPool& RecognitionPool::shared() {
    // Never destroyed: idle workers may still wait on it while the process exits.
    static RecognitionPool* pool = new RecognitionPool;
    return *pool;
}

RecognitionPool::Impl& RecognitionPool::impl() {
    static Impl* impl = new Impl;
    return *impl;
}

std::size_t RecognitionPool::maxWorkers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void RecognitionPool::start(GreyPage page, const std::string& folder, const std::string& languages) {
    Impl& m = impl();
    std::lock_guard<std::mutex> guard(m.lock);
    if (m.find(page, folder, languages)) return;
    auto job = std::make_shared<Job>();
    job->page = std::move(page);
    job->folder = folder;
    job->languages = languages;
    m.jobs.push_back(std::move(job));
    m.trim();
    m.wakeWorker();
}

void RecognitionPool::wait(const GreyPage& page, const std::string& folder, const std::string& languages) {
    Impl& m = impl();
    std::unique_lock<std::mutex> guard(m.lock);
    std::shared_ptr<Job> job = m.find(page, folder, languages);
    if (!job) return;
    ++job->waiters;
    m.jobDone.wait(guard, [&] { return job->state == Job::Done; });
    --job->waiters;
}

bool RecognitionPool::take(const GreyPage& page, const std::string& folder, const std::string& languages,
                           std::vector<Word>& words) {
    Impl& m = impl();
    std::unique_lock<std::mutex> guard(m.lock);
    std::shared_ptr<Job> job = m.find(page, folder, languages);
    if (!job) {
        job = std::make_shared<Job>();
        job->page = page;
        job->folder = folder;
        job->languages = languages;
        // The page being written goes before pages handed ahead.
        m.jobs.push_front(job);
        m.wakeWorker();
    }
    ++job->waiters;
    m.jobDone.wait(guard, [&] { return job->state == Job::Done; });
    --job->waiters;
    m.jobs.remove(job);
    words = std::move(job->words);
    return job->ok;
}

bool RecognitionPool::prepare(const std::string& folder, const std::string& languages) {
    Impl& m = impl();
    std::unique_ptr<TextRecognizer> engine = m.engineFor(folder, languages);
    if (!engine) return false;
    m.giveBack(folder, languages, std::move(engine));
    return true;
}

void RecognitionPool::releaseIdleEngines() {
    Impl& m = impl();
    std::vector<Impl::Engine> ending;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        ending.swap(m.idleEngines);
    }
}

}  // namespace pgk
