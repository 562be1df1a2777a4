// Boost.URL compiled into the fuzzer, so that its parser is instrumented too.
#include <boost/url/src.hpp>
