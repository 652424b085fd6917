#pragma once
// The data layer's side of the expression language's record-field access: it
// installs the dictionary's reference parser and the record buffers' reads and
// writes into the expression layer (record_field_access.h).

// Installs the functions (at start; again is harmless).
void expression_fields_install();
