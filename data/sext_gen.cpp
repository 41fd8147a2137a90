// sext_gen OUT: writes s$ext.dat, the empty structure-extended table that
// COPY STRUCTURE EXTENDED copies (its fields: data/bulk_tables.h).
#include <iostream>

#include "data/bulk_tables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: sext_gen OUT\n";
        return 2;
    }
    vel::data::FileSlots slots(2);
    if (int e = vel::data::WriteExtendedTemplate(slots, argv[1])) {
        std::cerr << argv[1] << ": cannot be written (error " << e << ")\n";
        return 1;
    }
    return 0;
}
