#include "node/Program.h"
#include "rainfall/Unit1.h"

extern const unsigned char rainfall_icon[];
extern const std::size_t rainfall_icon_size;

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, rainfall::Form1, rainfall_icon, rainfall_icon_size);
}
