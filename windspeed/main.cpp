#include "node/Program.h"
#include "windspeed/Unit1.h"

extern const unsigned char windspeed_icon[];
extern const std::size_t windspeed_icon_size;

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, windspeed::Form1, windspeed_icon, windspeed_icon_size);
}
