#include "humidity/Unit1.h"
#include "node/Program.h"

extern const unsigned char humidity_icon[];
extern const std::size_t humidity_icon_size;

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, humidity::Form1, humidity_icon, humidity_icon_size);
}
