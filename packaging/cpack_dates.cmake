# Read by cpack, which runs apart from the build: the package's dates are the
# build's (cmake/Qm47Reproducible.cmake), whatever the time of packing.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_QM47_SOURCE_DATE_EPOCH}")
