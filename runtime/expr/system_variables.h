#pragma once
// The 44 integer system variables at fixed indexes (state words), the three text
// accumulators, the constant texts (".lf$" ...) and the display variables "_Vn$".
#include <cstdint>

#include "runtime/core/string_value.h"

namespace sysvar {
constexpr std::uint16_t aux_stat = 0;
constexpr std::uint16_t rel_res = 1;
constexpr std::uint16_t cur_fil = 2;
constexpr std::uint16_t cur_ed_fld = 3;
constexpr std::uint16_t dev_hig = 4;
constexpr std::uint16_t dev_wid = 5;
constexpr std::uint16_t dev_lin = 6;
constexpr std::uint16_t dev_pos = 7;
constexpr std::uint16_t dev_pag = 8;
constexpr std::uint16_t cur_row = 9;
constexpr std::uint16_t stat = 10;
constexpr std::uint16_t last_key = 11;
constexpr std::uint16_t sgn = 12;
constexpr std::uint16_t up_stat = 13;
constexpr std::uint16_t ier = 14;
constexpr std::uint16_t sys_compat = 15;
constexpr std::uint16_t sql_stk = 16;
constexpr std::uint16_t count = 17;
constexpr std::uint16_t hcount = 18;
constexpr std::uint16_t adm_stat = 19;
constexpr std::uint16_t compat = 20;
constexpr std::uint16_t scr_stat = 21;
constexpr std::uint16_t lmax = 22;
constexpr std::uint16_t lnum = 23;
constexpr std::uint16_t llst = 24;
constexpr std::uint16_t hnum = 25;
constexpr std::uint16_t safe = 26;
constexpr std::uint16_t lb = 27;
constexpr std::uint16_t aux = 28;
constexpr std::uint16_t keymap = 29;
constexpr std::uint16_t serial = 30;
constexpr std::uint16_t trace = 31;
constexpr std::uint16_t precis = 32;
constexpr std::uint16_t byear = 33;
constexpr std::uint16_t bkyear = 34;
constexpr std::uint16_t dx = 35;
constexpr std::uint16_t in_hnd = 36;
constexpr std::uint16_t out_hnd = 37;
constexpr std::uint16_t date = 38;
constexpr std::uint16_t doc_st = 39;
constexpr std::uint16_t wmax_row = 40;
constexpr std::uint16_t user01 = 41;
constexpr std::uint16_t user02 = 42;
constexpr std::uint16_t user03 = 43;
constexpr std::uint16_t integer_count = 44;
// Text system variables (indexes in the text list).
constexpr std::uint16_t acum_text = 0;
constexpr std::uint16_t acumx_text = 1;
constexpr std::uint16_t ltext_text = 2;
}  // namespace sysvar

// The system variable lists, as created at start-up ("NAME" or "NAME=default").
extern const char kSystemIntegerList[];
extern const char kSystemTextList[];

// Creates the system variables in order (after the value tables and the store exist); 0 or a code.
ResultCode system_variables_init();
// The value of a constant text name (".lf$", ".tab$", ".pchr$", ".null$"); {null, 0xFFFF} when the name is none.
StringValue constant_text(StringValue name);
// Display variable "_Vn$": its letter and number; 181 when it does not exist.
ResultCode read_display_variable(std::uint16_t n, char* letter, std::int32_t* number);
