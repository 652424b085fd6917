#pragma once
// The till's own messages (1001 to 1026): table 4 of the message catalogue.

// Registers the till's messages with the message catalogue (at start, before the runtime starts).
void pos_register_messages();
// After start-up: when a language file was loaded whose table does not reach the till's numbers, its lines
// 1001 to 1026 become the till's table (a language file's table holds 256 numbers at most).
void pos_load_language_messages();
