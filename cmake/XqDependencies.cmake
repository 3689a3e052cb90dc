# Every external library the project calls, found once for all targets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
find_package(EXPAT REQUIRED)
# ACLs and extended attributes that a replaced file keeps.
pkg_check_modules(ACL REQUIRED IMPORTED_TARGET libacl)
pkg_check_modules(ATTR REQUIRED IMPORTED_TARGET libattr)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
find_package(Iconv)
