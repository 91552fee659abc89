/*
 * Starts the solar radiation node program with its window and icon.
 */
#include "embedded/solarrad_icon.h"
#include "node/Program.h"
#include "solarrad/Unit1.h"

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, solarrad::Form1, embedded::solarrad_icon());
}
