// Both exports called from many threads at once give what one thread gets.
#include "zeltcrypt/zeltcrypt.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace testing_support;

namespace {

struct Job {
    std::string key, password, text, back;
};

void RunJob(Job& job)
{
    char text[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    if (EncryptPassword(job.key.c_str(), job.password.c_str(), text, sizeof text) == 0)
        job.text = text;
    if (DecryptPassword(job.key.c_str(), job.text.c_str(), back, sizeof back) == 0)
        job.back = back;
}

}  // namespace

// Many threads call both exports at once, some with one shared key text and
// some with their own; every result must equal the one computed alone.
TEST(Concurrency, ThreadsAgreeWithSingleThreadedResults)
{
    auto engine = SeededEngine();
    constexpr int Threads = 16, JobsPerThread = 200;
    const std::string sharedKey = "one key for many";
    std::vector<std::vector<Job>> jobs(Threads), expected(Threads);
    for (int t = 0; t < Threads; ++t)
        for (int j = 0; j < JobsPerThread; ++j) {
            Job job;
            job.key = t % 2 ? sharedKey : RandomText(engine, static_cast<size_t>(j % 33));
            job.password = RandomText(engine, static_cast<size_t>(j % 25), false);
            jobs[t].push_back(job);
        }
    expected = jobs;
    for (auto& list : expected)
        for (auto& job : list)
            RunJob(job);

    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&list = jobs[t]] {
            for (auto& job : list)
                RunJob(job);
        });
    for (auto& thread : threads)
        thread.join();

    for (int t = 0; t < Threads; ++t)
        for (int j = 0; j < JobsPerThread; ++j) {
            ASSERT_EQ(jobs[t][j].text, expected[t][j].text);
            ASSERT_EQ(jobs[t][j].back, expected[t][j].back);
        }
}
