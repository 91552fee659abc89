/*
 * Runs the wind-speed node program with its form pointer and embedded icon.
 */
#include "embedded/windspeed_icon.h"
#include "node/Program.h"
#include "windspeed/Unit1.h"

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, windspeed::Form1, embedded::windspeed_icon());
}
