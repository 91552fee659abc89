#include "airtemp/Unit1.h"
#include "node/Program.h"

extern const unsigned char airtemp_icon[];
extern const std::size_t airtemp_icon_size;

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, airtemp::Form1, airtemp_icon, airtemp_icon_size);
}
