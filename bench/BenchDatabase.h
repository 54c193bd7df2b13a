// The clinic-sized database the window benchmarks run on: the one POLYCYTE_BENCH_DB names (made with
// polycyte-dbtool seed), connected once for every benchmark.
#pragma once

#include <string>

class TDataModule1;

// The data module on the bench database with its transaction started; null, with the reason in why, when there
// is no database.
TDataModule1* BenchDatabase(std::string& why);
