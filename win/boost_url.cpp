// Boost.URL compiled from its headers: it has no mingw-w64 package.
#include <boost/url/src.hpp>
