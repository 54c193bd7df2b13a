// Fills a database with realistic made-up patients, doctors and examinations, to try the program at the
// scale of a clinic that has kept years of work.
#pragma once

#include <cstdint>
#include <functional>

class TDataModule1;

struct TSeedCounts {
    int patients = 0;
    int examinations = 0;
    int doctors = 0;
    std::uint32_t seed = 1;
};

// Inserts the rows and commits them in batches. Examinations are written only with new patients and doctors,
// and each points at one of them by the key the database gave it. progress is called now and then with the
// rows written so far and the total. Throws EDatabaseError when the database refuses a row.
void SeedDatabase(TDataModule1& module, const TSeedCounts& counts,
                  const std::function<void(long long done, long long total)>& progress);
