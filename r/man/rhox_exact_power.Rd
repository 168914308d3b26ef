\name{rhox_exact_power}
\alias{rhox_exact_power}
\title{Exact power of a correlation test}
\description{
The probability that the test of H0: rho = 0 of \code{\link{cor.test}}
rejects at level \code{alpha} with samples of \code{n} from a bivariate normal
population with correlation \code{rho}, from the exact distribution of the
sample correlation (not an approximation). At \code{rho = 0} it is
\code{alpha}.
}
\usage{
rhox_exact_power(n, rho, alpha = 0.05,
                 alternative = c("two.sided", "greater", "less"))
}
\arguments{
  \item{n}{sample size, a whole number from 3 to 2000.}
  \item{rho}{population correlation, above -1 and below 1.}
  \item{alpha}{level of significance, above 0 and below 1.}
  \item{alternative}{the alternative hypothesis, as in \code{\link{cor.test}}.}
}
\details{\code{n}, \code{rho} and \code{alpha} are recycled to a common length.}
\value{A numeric vector of probabilities.}
\seealso{\code{\link{rhox_sample_size}}}
\examples{
rhox_exact_power(n = 84, rho = 0.3)
rhox_exact_power(n = c(20, 50, 100), rho = 0.3, alternative = "greater")
}
