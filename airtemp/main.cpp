/*
 * Runs the air-temperature node through the shared node runner, with its icon.
 */
#include "airtemp/Unit1.h"
#include "embedded/airtemp_icon.h"
#include "node/Program.h"

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, airtemp::Form1, embedded::airtemp_icon());
}
