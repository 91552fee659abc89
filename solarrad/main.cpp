#include "node/Program.h"
#include "solarrad/Unit1.h"

extern const unsigned char solarrad_icon[];
extern const std::size_t solarrad_icon_size;

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, solarrad::Form1, solarrad_icon, solarrad_icon_size);
}
