\name{rhox_sample_size}
\alias{rhox_sample_size}
\title{Sample size for a correlation test}
\description{
The smallest n at which the exact power of the test of H0: rho = 0
(\code{\link{rhox_exact_power}}) reaches \code{power}.
}
\usage{
rhox_sample_size(rho, power, alpha = 0.05,
                 alternative = c("two.sided", "greater", "less"), max_n = 2000)
}
\arguments{
  \item{rho}{population correlation, above -1 and below 1.}
  \item{power}{the power wanted, above 0 and below 1.}
  \item{alpha}{level of significance, above 0 and below 1.}
  \item{alternative}{the alternative hypothesis, as in \code{\link{cor.test}}.}
  \item{max_n}{the largest n considered, at most 2000.}
}
\details{
\code{rho}, \code{power} and \code{alpha} are recycled to a common length.

\code{pwr::pwr.r.test} answers the same question with Fisher's z
approximation (with a small-sample correction of z), which treats
\eqn{atanh(r)} as normal with variance \eqn{1/(n - 3)} and gives a fractional
n. This function uses the exact distribution of r. The approximation puts
the power a little low, so that pwr's n, rounded up, is the exact n or one
more (for rho from 0.1 to 0.7 and power from 0.5 to 0.9 at 0.05, two-sided
or one-tailed): for rho = 0.3, 80\% power at 0.05 two-sided, pwr gives
n = 84.07, so 85, while n = 84 already has an exact power of 0.8003.
}
\value{
An integer vector: the smallest n from 3 to \code{max_n}, or \code{NA} when
none reaches the power (a rho of 0 reaches only a power up to alpha; a rho
against a one-tailed alternative loses power as n grows).
}
\seealso{\code{\link{rhox_exact_power}}, \code{\link{rhox_sweep}} for the
power of a family of tests.}
\examples{
rhox_sample_size(rho = 0.3, power = 0.8)
rhox_sample_size(rho = c(0.1, 0.2, 0.3, 0.5), power = 0.9, alpha = 0.01)
}
