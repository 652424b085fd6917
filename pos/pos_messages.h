#pragma once
// The till's own messages (1001 to 1021): table 4 of the message catalogue.

// Registers the till's messages with the message catalogue (at start, before the runtime starts).
void pos_register_messages();
