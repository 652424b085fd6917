#pragma once
// Mutation of texts for the hostile-input tests: a few byte-level changes chosen by a seeded
// generator, so that every run tries the same cases.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/result_code.h"

// What a test's mutations draw from.
struct MutationRecipe {
  const char* alphabet;      // bytes inserted one at a time (the characters of its format)
  int max_steps;             // 1 to max_steps changes per mutation
  std::size_t max_erase;     // longest span deleted
  std::size_t max_repeat;    // longest span repeated in place
  const char* extra = nullptr;  // when set, one more kind of change inserts one of these bytes
};

// One to max_steps changes: a byte flipped, a byte of the alphabet inserted, a span deleted, a span
// repeated, a seed spliced in (when there are seeds), a zero byte inserted, an extra byte inserted.
inline std::string mutate_text(std::mt19937& rng, std::string text, const MutationRecipe& recipe,
                               const std::vector<std::string>& seeds = {}) {
  const std::size_t alphabet_size = std::char_traits<char>::length(recipe.alphabet);
  const std::size_t extra_size = recipe.extra ? std::char_traits<char>::length(recipe.extra) : 0;
  const unsigned kinds = extra_size ? 7 : 6;
  const int steps = 1 + static_cast<int>(rng() % static_cast<unsigned>(recipe.max_steps));
  for (int s = 0; s < steps; ++s) {
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    switch (rng() % kinds) {
      case 0:
        if (at < text.size()) text[at] = static_cast<char>(rng() & 0xFF);
        break;
      case 1:
        text.insert(at, 1, recipe.alphabet[rng() % alphabet_size]);
        break;
      case 2:
        if (at < text.size()) text.erase(at, 1 + rng() % recipe.max_erase);
        break;
      case 3:
        if (at < text.size()) text.insert(at, text.substr(at, 1 + rng() % recipe.max_repeat));
        break;
      case 4:
        if (!seeds.empty()) {
          text.insert(at, seeds[rng() % seeds.size()]);
          break;
        }
        [[fallthrough]];
      case 5:
        text.insert(at, 1, '\0');
        break;
      default:
        text.insert(at, 1, recipe.extra[rng() % extra_size]);
        break;
    }
  }
  return text;
}

// A code the runtime can answer with: success, informational, a named error, or "nothing".
inline bool hostile_valid_code(ResultCode code) { return code <= 185 || code == rc::nothing; }
