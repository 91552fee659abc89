/*
 * Runs the humidity node program with its window, Form1, and icon.
 */
#include "embedded/humidity_icon.h"
#include "humidity/Unit1.h"
#include "node/Program.h"

int main(int argc, char** argv) {
    return node::RunNodeProgram(argc, argv, humidity::Form1, embedded::humidity_icon());
}
