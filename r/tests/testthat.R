library(testthat)
library(rhox)

test_check("rhox")
