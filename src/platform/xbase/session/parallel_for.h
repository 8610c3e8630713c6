#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace remit {

// Runs job(from, to) over [0, count) cut into a few ranges, side by side on several threads, for
// the passes over every row of a large cursor (keys of a new tag, a filter, a sort). Below
// `serialBelow` items a range, or on one core, it all runs in this thread. The first exception a
// range threw is thrown here once every range has finished.
template<typename Job> void inParallel(size_t count, const Job &job, size_t serialBelow = 50000)
{
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts =
        std::min<size_t>(std::min<size_t>(8, cores), std::max<size_t>(1, count / std::max<size_t>(serialBelow, 1)));
    if (parts < 2) {
        job(size_t(0), count);
        return;
    }
    std::vector<std::exception_ptr> errors(parts);
    const auto run = [&](size_t p) {
        try {
            job(count * p / parts, count * (p + 1) / parts);
        } catch (...) {
            errors[p] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<size_t> here{0};
    for (size_t p = 1; p < parts; ++p) {
        try {
            threads.emplace_back(run, p);
        } catch (...) {
            here.push_back(p); // no thread to be had: this one does the range
        }
    }
    for (size_t p : here)
        run(p);
    for (std::thread &t : threads)
        t.join();
    for (const std::exception_ptr &e : errors) {
        if (e)
            std::rethrow_exception(e);
    }
}

} // namespace remit
