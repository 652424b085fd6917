// The till's process entry.
#include "pos/pos_entry.h"

int main(int argc, char** argv) { return pos_main(argc, argv); }
