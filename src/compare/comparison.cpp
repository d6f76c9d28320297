#include "compare/comparison.h"
