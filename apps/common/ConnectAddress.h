#pragma once
// HOST:PORT on a command line (arena --connect, arena-load --server, the soak run's server).
#include <string>

// Splits HOST:PORT; an error text (empty when it reads).
std::string ParseConnectAddress(const std::string& text, std::string& host, int& port);
