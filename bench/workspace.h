#pragma once

#include "platform/messagebox.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace bench {

// The sizes of the generated networks, in inputs.
inline constexpr long sizes[] = {1000, 10000, 100000};

// Copies of the generated networks in a scratch directory, each under a data source of its
// own, and the INI files that name them.
class workspace {
  public:
    workspace();
    ~workspace();
    workspace(const workspace&) = delete;
    workspace& operator=(const workspace&) = delete;

    static std::string dsn(long n) { return "kyvbench" + std::to_string(n); }
    std::string ini_path(long n) const;
    // Puts the copy of the network of n inputs back as it was generated.
    void restore(long n);

  private:
    std::filesystem::path dir_;
    pb::recording_message_service messages_;
};

// The one workspace of the process, made when first asked for.
workspace& space();

// opendatabase over the network of state.range(0) inputs, closing it untimed.
void time_opendatabase(benchmark::State& state);

} // namespace bench
